// The GPU check is a directory listing, so the answer is known before the
// first view exists, without opening a GL context in the UI process.
#include "wkg.paint.h"

#include <glib.h>

#include <filesystem>

namespace tovra::shell::gtk {

bool software_gl_only() {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error))
    if (entry.path().filename().string().starts_with("renderD")) return false;
  return true;
}

void choose_painting() {
  if (software_gl_only()) g_setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", FALSE);
}

}  // namespace tovra::shell::gtk

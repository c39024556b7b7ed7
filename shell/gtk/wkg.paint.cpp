// The GPU check is a directory listing, so the answer is known before the
// first view exists, without opening a GL context in the UI process.
#include "wkg.paint.h"

#include <glib.h>

#include <filesystem>

namespace tovra::shell::gtk {
namespace {
bool chosen_here = false;
}  // namespace

bool software_gl_only() {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error))
    if (entry.path().filename().string().starts_with("renderD")) return false;
  return true;
}

void choose_painting() {
  if (g_getenv(kCpuPaintingVariable) || !software_gl_only()) return;
  g_setenv(kCpuPaintingVariable, "1", TRUE);
  chosen_here = true;
}

bool painting_chosen_here() { return chosen_here; }

}  // namespace tovra::shell::gtk

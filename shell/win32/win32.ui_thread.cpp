// The user-interface thread's preparation, first thing in the application's run.
#include "win32.ui_thread.h"

#include <objbase.h>
#include <shobjidl.h>

#include <cstdio>

#include "win32.dpi.h"
#include "win32.text.h"

namespace tovra::shell::win32 {

Status prepare_ui_thread(const std::string& identifier) {
  // Without OLE1 DDE, which the shell's ShellExecuteEx does not need.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  if (FAILED(com)) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(com));
    return fail(system_error(std::string("could not make the user-interface thread a COM single-threaded apartment (") +
                                 code + ")",
                             static_cast<DWORD>(com)));
  }
  use_per_monitor_dpi();
  // Best effort: without it the windows still work, on a taskbar button of their own.
  (void)SetCurrentProcessExplicitAppUserModelID(wide(identifier).c_str());
  return {};
}

}  // namespace tovra::shell::win32

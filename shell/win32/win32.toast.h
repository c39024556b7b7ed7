// Notices to the user as the system's toast notifications, under the
// application's identity: the identifier that the Start-menu shortcut
// carries, through which the system names the program and takes its icon.
#pragma once

#include <windows.h>
#include <hstring.h>
#include <inspectable.h>

#include <string>

#include "tovra/result.h"
#include "tovra/shell/webview.h"

namespace tovra::shell::win32 {

// Shows `notice` under `app_id`. Run it from the message loop, not inside
// an engine's handler: the system's calls may run a message loop of their own.
Status show_toast(const std::string& app_id, const Notice& notice);

// The toast's content: the title and the body as its two lines of text.
std::string toast_xml(const Notice& notice);

// The Windows Runtime's activation, which a test replaces.
struct ToastSystem {
  HRESULT(WINAPI* activate_instance)(HSTRING class_id, IInspectable** made) = nullptr;
  HRESULT(WINAPI* activation_factory)(HSTRING class_id, REFIID iid, void** factory) = nullptr;
};
void use_toast_system(const ToastSystem& system);

// The text of a Windows Runtime string (for a replacement's use).
std::wstring hstring_text(HSTRING text);

}  // namespace tovra::shell::win32

// The small native question a page's request for a device puts to the user.
#pragma once

#include <windows.h>

#include <functional>

#include "tovra/shell/features.h"

namespace tovra::shell::win32 {

// The dialog's window class, by which the system (and a test) finds it; its
// buttons are the allow button (kAllowButton) and the refusal (IDCANCEL).
inline constexpr wchar_t kPermissionDialogClass[] = L"TovraPermissionDialog";
inline constexpr int kAllowButton = 100;

// Shows `prompt` in a small window owned by `owner` (titled with the
// question, so that the taskbar and Alt+Tab name it) and calls `answered`
// once: true for the allow button, false for the refusal (the default
// button, also for Escape and Enter on it), for closing the dialog and for
// the end of `owner`. Returns at once, without a message loop of its own;
// the answer comes from the program's loop.
void ask_permission(HWND owner, const FeaturePrompt& prompt, std::function<void(bool allowed)> answered);

}  // namespace tovra::shell::win32

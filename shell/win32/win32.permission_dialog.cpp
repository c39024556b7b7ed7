// A modeless window rather than a modal dialog: the question comes from an
// engine event, and the engine forbids its handlers a message loop of their
// own, which a modal dialog box would run.
#include "win32.permission_dialog.h"

#include <commctrl.h>

#include <memory>

#include "win32.dpi.h"
#include "win32.text.h"

namespace tovra::shell::win32 {
namespace {

struct Question {
  std::function<void(bool)> answered;
  HFONT font = nullptr;
  void answer(bool allowed) {
    if (!answered) return;
    auto once = std::move(answered);
    answered = nullptr;
    once(allowed);
  }
};

Question* question_of(HWND hwnd) { return reinterpret_cast<Question*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)); }

LRESULT CALLBACK dialog_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_COMMAND:
      if (HIWORD(wparam) == BN_CLICKED && (LOWORD(wparam) == kAllowButton || LOWORD(wparam) == IDCANCEL)) {
        if (Question* question = question_of(hwnd)) question->answer(LOWORD(wparam) == kAllowButton);
        DestroyWindow(hwnd);
        return 0;
      }
      break;
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_DESTROY:
      // Closed without an answer (or with its owner): a refusal.
      if (Question* question = question_of(hwnd)) question->answer(false);
      return 0;
    case WM_NCDESTROY:
      if (Question* question = question_of(hwnd)) {
        if (question->font != nullptr) DeleteObject(question->font);
        delete question;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      }
      break;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

// Escape and Enter reach the focused button, not the window: a button that
// hears either presses the refusal or itself.
LRESULT CALLBACK button_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR, DWORD_PTR) {
  if (message == WM_GETDLGCODE) return DLGC_WANTALLKEYS;
  if (message == WM_KEYDOWN && (wparam == VK_ESCAPE || wparam == VK_RETURN)) {
    const int id = wparam == VK_ESCAPE ? IDCANCEL : GetDlgCtrlID(hwnd);
    PostMessageW(GetParent(hwnd), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
    return 0;
  }
  return DefSubclassProc(hwnd, message, wparam, lparam);
}

bool register_class() {
  static const bool registered = [] {
    WNDCLASSEXW dialog_class{};
    dialog_class.cbSize = sizeof dialog_class;
    dialog_class.lpfnWndProc = &dialog_procedure;
    dialog_class.hInstance = GetModuleHandleW(nullptr);
    dialog_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    dialog_class.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    dialog_class.hIcon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(32512));  // the program's icon group
    dialog_class.lpszClassName = kPermissionDialogClass;
    return RegisterClassExW(&dialog_class) != 0;
  }();
  return registered;
}

}  // namespace

void ask_permission(HWND owner, const FeaturePrompt& prompt, std::function<void(bool allowed)> answered) {
  auto question = std::make_unique<Question>();
  question->answered = std::move(answered);
  if (!register_class()) {
    question->answer(false);
    return;
  }
  const UINT dpi = window_dpi(owner);
  auto scaled = [dpi](int logical) { return MulDiv(logical, static_cast<int>(dpi), 96); };
  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
  const DWORD ex_style = WS_EX_DLGMODALFRAME;
  RECT frame{0, 0, scaled(360), scaled(120)};
  adjust_for_dpi(frame, style, ex_style, dpi);
  const int width = frame.right - frame.left, height = frame.bottom - frame.top;
  // Centred over the owner, or the screen without one.
  RECT over{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  if (owner != nullptr && IsWindow(owner)) GetWindowRect(owner, &over);
  const int x = over.left + (over.right - over.left - width) / 2, y = over.top + (over.bottom - over.top - height) / 2;

  const std::wstring message = wide(prompt.message);
  HWND dialog = CreateWindowExW(ex_style, kPermissionDialogClass, message.c_str(), style, x, y, width, height, owner,
                                nullptr, GetModuleHandleW(nullptr), nullptr);
  if (dialog == nullptr) {
    question->answer(false);
    return;
  }
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
    metrics.lfMessageFont.lfHeight = -scaled(12);
    question->font = CreateFontIndirectW(&metrics.lfMessageFont);
  }
  Question* kept = question.release();
  SetWindowLongPtrW(dialog, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(kept));

  auto child = [&](const wchar_t* kind, const std::wstring& text, DWORD child_style, int id, int left, int top,
                   int child_width, int child_height) {
    HWND made = CreateWindowExW(0, kind, text.c_str(), WS_CHILD | WS_VISIBLE | child_style, scaled(left), scaled(top),
                                scaled(child_width), scaled(child_height), dialog,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
    if (made != nullptr && kept->font != nullptr) SendMessageW(made, WM_SETFONT, reinterpret_cast<WPARAM>(kept->font), FALSE);
    return made;
  };
  child(L"STATIC", message, SS_LEFT, -1, 16, 16, 328, 44);
  HWND allow = child(L"BUTTON", wide(prompt.allow_label), WS_TABSTOP | BS_PUSHBUTTON, kAllowButton, 104, 76, 112, 28);
  HWND deny = child(L"BUTTON", wide(prompt.deny_label), WS_TABSTOP | BS_DEFPUSHBUTTON, IDCANCEL, 228, 76, 116, 28);
  for (HWND button : {allow, deny})
    if (button != nullptr) SetWindowSubclass(button, &button_procedure, 1, 0);
  ShowWindow(dialog, SW_SHOWNORMAL);
  if (deny != nullptr) SetFocus(deny);
}

}  // namespace tovra::shell::win32

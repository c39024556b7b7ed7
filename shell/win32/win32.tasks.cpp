// Tasks travel as messages to a message-only window of their own.
#include "win32.tasks.h"

#include <windows.h>

#include <algorithm>

namespace tovra::shell::win32 {
namespace {

constexpr UINT kTask = WM_APP + 40;

LRESULT CALLBACK procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kTask) {
    auto* task = reinterpret_cast<std::function<void()>*>(lparam);
    (*task)();
    delete task;
    return 0;
  }
  // A delayed task's timer is named by the task itself, and fires once.
  if (message == WM_TIMER) {
    KillTimer(hwnd, wparam);
    auto* task = reinterpret_cast<std::function<void()>*>(wparam);
    (*task)();
    delete task;
    return 0;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

HWND task_window() {
  static HWND window = [] {
    WNDCLASSEXW task_class{};
    task_class.cbSize = sizeof task_class;
    task_class.lpfnWndProc = &procedure;
    task_class.hInstance = GetModuleHandleW(nullptr);
    task_class.lpszClassName = L"TovraTasks";
    RegisterClassExW(&task_class);
    return CreateWindowExW(0, L"TovraTasks", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr),
                           nullptr);
  }();
  return window;
}

}  // namespace

void post_task(std::function<void()> task) {
  auto* posted = new std::function<void()>(std::move(task));
  if (!PostMessageW(task_window(), kTask, 0, reinterpret_cast<LPARAM>(posted))) delete posted;
}

void post_task_after(std::chrono::milliseconds delay, std::function<void()> task) {
  auto* posted = new std::function<void()>(std::move(task));
  const auto wait = static_cast<UINT>(std::max<std::chrono::milliseconds::rep>(USER_TIMER_MINIMUM, delay.count()));
  if (!SetTimer(task_window(), reinterpret_cast<UINT_PTR>(posted), wait, nullptr)) delete posted;
}

bool pump_until(const std::function<bool()>& done) {
  MSG message;
  while (!done()) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == 0) {
      PostQuitMessage(static_cast<int>(message.wParam));
      return false;
    }
    if (got == -1) return false;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return true;
}

bool run_waiting_messages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(message.wParam));
      return false;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return true;
}

}  // namespace tovra::shell::win32

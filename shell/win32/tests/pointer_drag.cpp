// Drags as a person makes them: the press, then (once the system's loop has
// begun) the moves and the release, from a thread beside the message loop.
#include "pointer_drag.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "win32.tasks.h"

namespace tovra::shell::win32::harness {
namespace {

namespace fs = std::filesystem;

bool under_wine() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// Whether a window of this thread has entered the system's moving or
// resizing loop since the hook was set.
std::atomic<bool> sizing_began = false;

LRESULT CALLBACK watch_messages(int code, WPARAM wparam, LPARAM lparam) {
  if (code == HC_ACTION && reinterpret_cast<const CWPSTRUCT*>(lparam)->message == WM_ENTERSIZEMOVE) sizing_began = true;
  return CallNextHookEx(nullptr, code, wparam, lparam);
}

// Runs the loop until `done` holds or `milliseconds` have passed.
bool pump_until(const std::function<bool()>& done, DWORD milliseconds) {
  const ULONGLONG deadline = GetTickCount64() + milliseconds;
  while (!done()) {
    if (GetTickCount64() > deadline) return false;
    pump_for(20);
  }
  return true;
}

void send(DWORD flags, POINT at) {
  // Absolute coordinates over the virtual screen, in 0..65535.
  const int left = GetSystemMetrics(SM_XVIRTUALSCREEN), top = GetSystemMetrics(SM_YVIRTUALSCREEN);
  const int width = GetSystemMetrics(SM_CXVIRTUALSCREEN), height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dx = static_cast<LONG>(((at.x - left) * 65535.0) / (width - 1));
  input.mi.dy = static_cast<LONG>(((at.y - top) * 65535.0) / (height - 1));
  input.mi.dwFlags = flags | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_VIRTUALDESK | MOUSEEVENTF_MOVE;
  SendInput(1, &input, sizeof input);
}

// The two halves of a drag, each done when the callback says so: the press,
// then (once the system's loop has begun, or has not after a while) the
// moves and the release.
struct Hand {
  std::function<void(POINT)> press;
  std::function<void(POINT, POINT)> move_and_release;
};

Hand system_hand() {
  return {[](POINT at) {
            send(0, at);
            send(MOUSEEVENTF_LEFTDOWN, at);
          },
          [](POINT from, POINT to) {
            for (int step = 1; step <= 5; ++step)
              send(0, POINT{from.x + (to.x - from.x) * step / 5, from.y + (to.y - from.y) * step / 5});
            send(MOUSEEVENTF_LEFTUP, to);
          }};
}

// Under Wine the X server's pointer: requests in the helper's folder, each
// answered by a file of the same name.
Result<Hand> x_server_hand() {
  const char* folder = std::getenv("TOVRA_POINTER_REQUESTS");
  if (folder == nullptr || *folder == '\0')
    return fail("no pointer helper: run under scripts/with-pointer-helper.sh (TOVRA_POINTER_REQUESTS is unset)");
  // A Unix path, as the helper sees it; Wine reaches it through drive Z:.
  std::string unix_path = folder;
  const fs::path requests = unix_path.front() == '/' ? fs::path("Z:" + unix_path) : fs::path(unix_path);
  auto ask = [requests](const std::string& kind, const std::string& words) {
    static int next = 0;
    const std::string name = std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++next);
    std::ofstream(requests / (name + ".tmp")) << words << '\n';
    fs::rename(requests / (name + ".tmp"), requests / (name + "." + kind));
    // On the person's thread, which has no windows: waiting is all it does.
    const fs::path answer = requests / (name + ".done");
    const ULONGLONG deadline = GetTickCount64() + 30000;
    while (!fs::exists(answer) && GetTickCount64() < deadline) Sleep(20);
    fs::remove(answer);
  };
  return Hand{[ask](POINT at) { ask("press", std::to_string(at.x) + " " + std::to_string(at.y)); },
              [ask](POINT, POINT to) { ask("release", std::to_string(to.x) + " " + std::to_string(to.y)); }};
}

}  // namespace

void pump_for(DWORD milliseconds) {
  const ULONGLONG until = GetTickCount64() + milliseconds;
  for (;;) {
    if (!win32::run_waiting_messages()) return;
    const ULONGLONG now = GetTickCount64();
    if (now >= until) return;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(until - now), QS_ALLINPUT);
  }
}

Status drag(POINT from, POINT to) {
  Hand hand;
  if (under_wine()) {
    auto x_server = x_server_hand();
    if (!x_server) return fail(x_server.error());
    hand = std::move(*x_server);
  } else {
    hand = system_hand();
  }
  HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROC, &watch_messages, nullptr, GetCurrentThreadId());
  sizing_began = false;
  // From another thread: the system's loop runs inside this one's message
  // dispatch and takes the input as it comes.
  std::atomic<bool> done = false;
  std::thread person([&] {
    hand.press(from);
    // The press reaches the window, which starts the system's loop.
    const ULONGLONG deadline = GetTickCount64() + 10000;
    while (!sizing_began && GetTickCount64() < deadline) Sleep(20);
    hand.move_and_release(from, to);
    done = true;
  });
  (void)pump_until([&] { return done.load(); }, 60000);
  person.join();
  pump_for(200);
  UnhookWindowsHookEx(hook);
  if (!sizing_began) return fail("the press did not start the system's resizing or moving");
  return {};
}

}  // namespace tovra::shell::win32::harness

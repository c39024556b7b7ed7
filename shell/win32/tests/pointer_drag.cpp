#include "pointer_drag.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace tovra::shell::win32::harness {
namespace {

namespace fs = std::filesystem;

bool under_wine() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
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

Status drag_with_the_system(POINT from, POINT to) {
  // From another thread: the system's resizing loop runs inside this one's
  // message dispatch and takes the input as it comes.
  std::atomic<bool> done = false;
  std::thread hand([&] {
    send(0, from);
    Sleep(150);
    send(MOUSEEVENTF_LEFTDOWN, from);
    Sleep(300);
    for (int step = 1; step <= 10; ++step) {
      send(0, POINT{from.x + (to.x - from.x) * step / 10, from.y + (to.y - from.y) * step / 10});
      Sleep(40);
    }
    Sleep(300);
    send(MOUSEEVENTF_LEFTUP, to);
    Sleep(300);
    done = true;
  });
  while (!done) pump_for(20);
  hand.join();
  pump_for(200);
  return {};
}

Status drag_in_the_x_server(POINT from, POINT to) {
  const char* folder = std::getenv("TOVRA_POINTER_REQUESTS");
  if (folder == nullptr || *folder == '\0')
    return fail("no pointer helper: run under scripts/with-pointer-helper.sh (TOVRA_POINTER_REQUESTS is unset)");
  // A Unix path, as the helper sees it; Wine reaches it through drive Z:.
  std::string path = folder;
  if (path.front() == '/') path = "Z:" + path;
  static int next = 0;
  const std::string name = std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++next);
  const fs::path request = fs::path(path) / (name + ".drag"), written = fs::path(path) / (name + ".tmp"),
                 answer = fs::path(path) / (name + ".done");
  std::ofstream(written) << from.x << ' ' << from.y << ' ' << to.x << ' ' << to.y << '\n';
  fs::rename(written, request);
  const ULONGLONG deadline = GetTickCount64() + 30000;
  while (!fs::exists(answer)) {
    if (GetTickCount64() > deadline) return fail("the pointer helper did not answer within 30 s");
    pump_for(20);
  }
  fs::remove(answer);
  pump_for(300);
  return {};
}

}  // namespace

void pump_for(DWORD milliseconds) {
  const ULONGLONG until = GetTickCount64() + milliseconds;
  for (;;) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        PostQuitMessage(static_cast<int>(message.wParam));
        return;
      }
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    const ULONGLONG now = GetTickCount64();
    if (now >= until) return;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(until - now), QS_ALLINPUT);
  }
}

Status drag(POINT from, POINT to) {
  return under_wine() ? drag_in_the_x_server(from, to) : drag_with_the_system(from, to);
}

}  // namespace tovra::shell::win32::harness

// One running instance per user session and identifier. The first instance
// holds a named mutex and a message-only window, both named after the
// identifier, the user's SID and the session: another user's or another
// session's launch computes other names and never meets them. A later launch
// finds the window, lets the running instance take the foreground
// (AllowSetForegroundWindow), sends its wide argument list and working
// directory (WM_COPYDATA, in UTF-8) and ends with status 0 before any window
// of its own exists. The running instance queues each launch and delivers it
// from its message loop, in the order of arrival.
#include <windows.h>
#include <sddl.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tovra/shell/services.h"
#include "win32.app.h"
#include "win32.single_instance.h"
#include "win32.text.h"

namespace tovra::shell::win32 {
namespace {

constexpr wchar_t kReceiverClass[] = L"TovraInstanceReceiver";
constexpr ULONG_PTR kHandoffTag = 0x54565241;  // "TVRA": a hand-off, not some other copy
// How long a later launch looks for the receiving window of an instance whose
// mutex exists (it is made a moment before the window).
constexpr DWORD kFindReceiverMs = 3000;

std::wstring user_sid() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return L"unknown-user";
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::string buffer(size, '\0');
  std::wstring sid = L"unknown-user";
  if (size > 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
    wchar_t* text = nullptr;
    if (ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text)) {
      sid = text;
      LocalFree(text);
    }
  }
  CloseHandle(token);
  return sid;
}

}  // namespace

std::wstring instance_name(const std::string& identifier) {
  DWORD session = 0;
  ProcessIdToSessionId(GetCurrentProcessId(), &session);
  return wide(identifier) + L"-" + user_sid() + L"-" + std::to_wstring(session);
}

namespace {

// The working directory, then each argument, each ended by a NUL.
std::string encode(const LaunchContext& launch) {
  std::string data = launch.working_directory;
  data.push_back('\0');
  for (const auto& argument : launch.arguments) {
    data += argument;
    data.push_back('\0');
  }
  return data;
}

LaunchContext decode(const char* data, std::size_t size) {
  LaunchContext launch;
  bool first = true;
  std::size_t start = 0;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] != '\0') continue;
    std::string part(data + start, i - start);
    if (first)
      launch.working_directory = std::move(part);
    else
      launch.arguments.push_back(std::move(part));
    first = false;
    start = i + 1;
  }
  return launch;
}

class Win32SingleInstanceGuard final : public Service {
 public:
  explicit Win32SingleInstanceGuard(HandoffCallback on_handoff) : on_handoff_(std::move(on_handoff)) {}
  ~Win32SingleInstanceGuard() override {
    if (receiver_ != nullptr) DestroyWindow(receiver_);
    if (mutex_ != nullptr) CloseHandle(mutex_);
  }

  Status initialize(App& app, const LaunchContext& launch) override {
    auto* shell = dynamic_cast<Win32ShellApp*>(&app);
    if (!shell) return fail("the single-instance guard runs with the Win32 backend only");
    const std::wstring name = instance_name(shell->identity().identifier);

    mutex_ = CreateMutexW(nullptr, FALSE, (L"Local\\" + name).c_str());
    // An instance that runs elevated made the mutex out of this launch's
    // reach: the name is taken all the same.
    const DWORD made = GetLastError();
    const bool running = made == ERROR_ALREADY_EXISTS || (mutex_ == nullptr && made == ERROR_ACCESS_DENIED);
    if (running) {
      if (hand_off(name, launch)) {
        std::fflush(stderr);
        std::exit(0);
      }
      // An instance holds the name but nobody answers: carry on alone.
      std::fprintf(stderr, "[desktop] the running instance did not answer; running on its own\n");
    }

    WNDCLASSEXW receiver_class{};
    receiver_class.cbSize = sizeof receiver_class;
    receiver_class.lpfnWndProc = &Win32SingleInstanceGuard::procedure;
    receiver_class.hInstance = GetModuleHandleW(nullptr);
    receiver_class.lpszClassName = kReceiverClass;
    if (!RegisterClassExW(&receiver_class) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
      return fail(system_error("could not register the instance receiver's class"));
    receiver_ = CreateWindowExW(0, kReceiverClass, name.c_str(), 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    if (receiver_ == nullptr) return fail(system_error("could not create the instance receiver"));
    SetWindowLongPtrW(receiver_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(shell));
    // Running elevated, the instance still takes the hand-off of a launch
    // at the ordinary level, which the system would otherwise filter out.
    ChangeWindowMessageFilterEx(receiver_, WM_COPYDATA, MSGFLT_ALLOW, nullptr);

    shell->on_later_launch([shell, handoff = on_handoff_](const LaunchContext& later) {
      if (auto* intake = shell->service<DeepLinkIntake>()) intake->accept_arguments(later.arguments);
      if (handoff) handoff(*shell, later);
    });
    return {};
  }

 private:
  static bool hand_off(const std::wstring& name, const LaunchContext& launch) {
    HWND receiver = nullptr;
    const ULONGLONG deadline = GetTickCount64() + kFindReceiverMs;
    while ((receiver = FindWindowExW(HWND_MESSAGE, nullptr, kReceiverClass, name.c_str())) == nullptr &&
           GetTickCount64() < deadline)
      Sleep(50);
    if (receiver == nullptr) return false;
    DWORD pid = 0;
    GetWindowThreadProcessId(receiver, &pid);
    AllowSetForegroundWindow(pid);
    const std::string data = encode(launch);
    COPYDATASTRUCT copy{kHandoffTag, static_cast<DWORD>(data.size()), const_cast<char*>(data.data())};
    DWORD_PTR answer = 0;
    return SendMessageTimeoutW(receiver, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy), SMTO_ABORTIFHUNG,
                               10000, &answer) != 0 &&
           answer == TRUE;
  }

  static LRESULT CALLBACK procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_COPYDATA) {
      auto* shell = reinterpret_cast<Win32ShellApp*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
      const auto* copy = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
      if (shell == nullptr || copy == nullptr || copy->dwData != kHandoffTag) return FALSE;
      // Copied now, delivered from the loop: the sender waits only for this.
      shell->queue_later_launch(decode(static_cast<const char*>(copy->lpData), copy->cbData));
      return TRUE;
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
  }

  HandoffCallback on_handoff_;
  HANDLE mutex_ = nullptr;
  HWND receiver_ = nullptr;
};

}  // namespace
}  // namespace tovra::shell::win32

namespace tovra::shell {
std::unique_ptr<Service> make_single_instance_guard(HandoffCallback on_handoff) {
  return std::make_unique<win32::Win32SingleInstanceGuard>(std::move(on_handoff));
}
}  // namespace tovra::shell

// build_and_run on Win32: the application's life from the services'
// initialization to the end of the message loop.
#include "win32.app.h"

#include <shellapi.h>

#include <cstdio>
#include <cstdlib>

#include "win32.text.h"
#include "win32.ui_thread.h"
#if TOVRA_WEBVIEW2
#include "wv2.webview.h"
#endif

namespace tovra::shell::win32 {
namespace {

constexpr wchar_t kAppClass[] = L"TovraApplication";
constexpr UINT kRunSetup = WM_APP + 1;
constexpr UINT kLaterLaunch = WM_APP + 2;

[[noreturn]] void exit_process(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
  std::exit(status);
}

// The launch as the system gave it: the wide command line and working
// directory in UTF-8, so that a link with non-ASCII text arrives intact
// (the narrow argv of the C runtime is in the ANSI code page).
LaunchContext system_launch(LaunchContext fallback) {
  int count = 0;
  if (wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count)) {
    fallback.arguments.clear();
    for (int i = 0; i < count; ++i) fallback.arguments.push_back(utf8(arguments[i]));
    LocalFree(arguments);
  }
  if (DWORD n = GetCurrentDirectoryW(0, nullptr); n > 0) {
    std::wstring directory(n, L'\0');
    directory.resize(GetCurrentDirectoryW(n, directory.data()));
    fallback.working_directory = utf8(directory);
  }
  return fallback;
}

}  // namespace

Win32ShellApp::Win32ShellApp(AppParts parts, AppIdentity identity, LaunchContext launch)
    : parts_(std::move(parts)), identity_(std::move(identity)), launch_(std::move(launch)) {
  if (launch_.arguments.empty()) launch_.arguments.push_back(identity_.product_name);
}

Win32ShellApp::~Win32ShellApp() {
  views_.clear();
  windows_.clear();
  if (messages_ != nullptr) DestroyWindow(messages_);
}

LRESULT CALLBACK Win32ShellApp::procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* self = reinterpret_cast<Win32ShellApp*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self != nullptr) {
    if (message == kRunSetup) {
      self->run_setup();
      return 0;
    }
    if (message == kLaterLaunch) {
      self->deliver_later_launches();
      return 0;
    }
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

Result<int> Win32ShellApp::run() {
  if (auto ready = prepare_ui_thread(identity_.identifier); !ready) return fail(ready.error());
  WNDCLASSEXW app_class{};
  app_class.cbSize = sizeof app_class;
  app_class.lpfnWndProc = &Win32ShellApp::procedure;
  app_class.hInstance = GetModuleHandleW(nullptr);
  app_class.lpszClassName = kAppClass;
  if (!RegisterClassExW(&app_class) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
    return fail(system_error("could not register the application's window class"));
  messages_ = CreateWindowExW(0, kAppClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (messages_ == nullptr) return fail(system_error("could not create the application's message window"));
  SetWindowLongPtrW(messages_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));

  for (auto& service : parts_.services) {
    if (auto status = service->initialize(*this, launch_); !status)
      return fail("a service failed to start: " + status.error());
  }

  // The setup step runs at the first turn of the loop: posted messages come
  // before input, so before any user event.
  PostMessageW(messages_, kRunSetup, 0, 0);
  loop_running_ = true;
  MSG message;
  int status = 0;
  for (;;) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == 0) {
      status = static_cast<int>(message.wParam);
      break;
    }
    if (got == -1) {
      status = EXIT_FAILURE;
      break;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  loop_running_ = false;
  for (auto& service : parts_.services) service->exiting(*this);
  return status;
}

void Win32ShellApp::run_setup() {
  if (setup_started_) return;
  setup_started_ = true;
  Status status = parts_.setup ? parts_.setup(*this) : Status{};
  setup_done_ = true;
  bool any_open = false;
  for (auto& w : windows_) any_open = any_open || !w->destroyed();
  // A window closed while the setup waited for the engine ends the program
  // as any close does; any other failure is fatal.
  if (!status && (any_open || windows_.empty())) {
    std::fprintf(stderr, "error while setting up %s: %s\n", identity_.product_name.c_str(), status.error().c_str());
    exit_process(EXIT_FAILURE);
  }
  // From here on the windows keep the loop alive; it ends with the last.
  if (!any_open) {
    PostQuitMessage(0);
    return;
  }
  deliver_later_launches();
}

void Win32ShellApp::queue_later_launch(LaunchContext launch) {
  later_launches_.push_back(std::move(launch));
  PostMessageW(messages_, kLaterLaunch, 0, 0);
}

void Win32ShellApp::deliver_later_launches() {
  // Launches that arrive before the setup step has finished (it may run the
  // message loop while it waits for the engine) wait for it: the window and
  // its views must exist to take the launch.
  if (!setup_done_) return;
  while (!later_launches_.empty()) {
    LaunchContext launch = std::move(later_launches_.front());
    later_launches_.pop_front();
    if (later_launch_) later_launch_(launch);
  }
}

void Win32ShellApp::window_gone() {
  for (auto& w : windows_)
    if (!w->destroyed()) return;
  if (setup_done_) PostQuitMessage(0);
}

Window* Win32ShellApp::window(std::string_view label) {
  for (auto& w : windows_)
    if (w->label() == label && !w->destroyed()) return w.get();
  return nullptr;
}

WebView* Win32ShellApp::webview(std::string_view label) {
  for (auto& v : views_)
    if (v->label() == label) return v.get();
  return nullptr;
}

Result<Window*> Win32ShellApp::create_window(const WindowOptions& options) {
  if (!loop_running_) return fail("windows can be created once the event loop runs");
  if (window(options.label)) return fail("a window labelled \"" + options.label + "\" exists already");
  auto created = Win32ShellWindow::create(options, [this] { window_gone(); });
  if (!created) return fail(created.error());
  Win32ShellWindow* w = *created;
  windows_.emplace_back(w);
  for (auto& service : parts_.services) service->window_created(*this, *w);
  if (options.visible && !w->destroyed() && !IsWindowVisible(w->hwnd())) ShowWindow(w->hwnd(), SW_SHOW);
  return static_cast<Window*>(w);
}

Result<WebView*> Win32ShellApp::add_webview(Window& window, const WebViewOptions& options) {
#if TOVRA_WEBVIEW2
  Win32ShellWindow* parent = nullptr;
  for (auto& w : windows_)
    if (w.get() == &window && !w->destroyed()) parent = w.get();
  if (parent == nullptr) return fail("the window of view \"" + options.label + "\" is gone");
  if (webview(options.label)) return fail("a view labelled \"" + options.label + "\" exists already");
  wv2::ViewContext context{identity_.identifier, parts_.local_pages, [this](const InvokeRequest& request) {
                             if (!parts_.command_handler) return Result<std::string>(fail("no command is allowed: " + request.command));
                             return parts_.command_handler(*this, request);
                           }};
  wv2::Wv2WebView* leader = nullptr;
  if (!options.first_page_after.empty()) leader = dynamic_cast<wv2::Wv2WebView*>(webview(options.first_page_after));
  auto created = wv2::Wv2WebView::create(*parent, options, context, leader);
  if (!created) return fail(created.error());
  views_.push_back(std::move(*created));
  return views_.back().get();
#else
  (void)window;
  return fail("web views are not available in this Windows build: it was made without the WebView2 SDK (view \"" +
              options.label + "\")");
#endif
}

Error run_application(AppBuilder builder, const AppIdentity& identity, const LaunchContext& launch) {
  // The application lives until the process ends: handlers hold references
  // into it, so it is never destroyed once the loop has run.
  auto* app = new Win32ShellApp(std::move(builder).take(), identity, system_launch(launch));
  Result<int> status = app->run();
  if (!status) {
    Error error{status.error()};
    delete app;
    return error;
  }
  exit_process(*status);
}

}  // namespace tovra::shell::win32

namespace tovra::shell {
Error build_and_run(AppBuilder builder, const AppIdentity& identity, const LaunchContext& launch) {
  return win32::run_application(std::move(builder), identity, launch);
}
}  // namespace tovra::shell

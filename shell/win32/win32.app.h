// The application on Win32: the services in registration order, the message
// loop on the calling thread and the windows the program creates.
#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "tovra/shell/app.h"
#include "tovra/shell/backend.h"
#include "win32.window.h"

namespace tovra::shell::win32 {

class Win32ShellApp final : public App {
 public:
  Win32ShellApp(AppParts parts, AppIdentity identity, LaunchContext launch);
  ~Win32ShellApp() override;
  Win32ShellApp(const Win32ShellApp&) = delete;
  Win32ShellApp& operator=(const Win32ShellApp&) = delete;

  Window* window(std::string_view label) override;
  WebView* webview(std::string_view label) override;
  Result<Window*> create_window(const WindowOptions& options) override;
  Result<WebView*> add_webview(Window& window, const WebViewOptions& options) override;

  // Prepares the calling thread (a COM single-threaded apartment with the
  // program's identity), initializes the services in order, then runs the
  // message loop on it. Returns
  // the loop's exit status, or the error that kept the application from being built.
  Result<int> run();

  const AppIdentity& identity() const { return identity_; }
  // Where later launches go (the single-instance guard); each is delivered
  // on the user-interface thread, in the order of arrival.
  void on_later_launch(std::function<void(const LaunchContext&)> receiver) { later_launch_ = std::move(receiver); }
  void queue_later_launch(LaunchContext launch);

 protected:
  AppParts& parts() override { return parts_; }

 private:
  static LRESULT CALLBACK procedure(HWND, UINT, WPARAM, LPARAM);
  void run_setup();
  void deliver_later_launches();
  void window_gone();

  AppParts parts_;
  AppIdentity identity_;
  LaunchContext launch_;
  HWND messages_ = nullptr;  // message-only window for the application's own messages
  std::vector<std::unique_ptr<Win32ShellWindow>> windows_;
  std::vector<std::unique_ptr<WebView>> views_;
  std::function<void(const LaunchContext&)> later_launch_;
  std::deque<LaunchContext> later_launches_;
  bool setup_started_ = false;
  bool setup_done_ = false;  // the setup step has returned
  bool loop_running_ = false;
};

}  // namespace tovra::shell::win32

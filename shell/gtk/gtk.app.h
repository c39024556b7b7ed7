// The application on GTK: a GApplication keyed by the identifier, the
// windows and views the program creates, and the shared web context.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "gtk.ptr.h"
#include "gtk.window.h"
#include "tovra/shell/app.h"
#include "tovra/shell/backend.h"
#include "wkg.webview.h"

namespace tovra::shell::gtk {

class GtkShellApp final : public App {
 public:
  GtkShellApp(AppParts parts, AppIdentity identity, LaunchContext launch);
  ~GtkShellApp() override;
  GtkShellApp(const GtkShellApp&) = delete;
  GtkShellApp& operator=(const GtkShellApp&) = delete;

  Window* window(std::string_view label) override;
  WebView* webview(std::string_view label) override;
  Result<Window*> create_window(const WindowOptions& options) override;
  Result<WebView*> add_webview(Window& window, const WebViewOptions& options) override;

  // Initializes the services in order, then runs the event loop. Returns the
  // loop's exit status, or the error that kept the application from being built.
  Result<int> run();

  GApplication* application() const { return application_.get(); }
  const LaunchContext& launch() const { return launch_; }
  // Where the command lines of later launches go (the single-instance guard).
  void on_later_launch(std::function<void(const LaunchContext&)> receiver) { later_launch_ = std::move(receiver); }
  // Gives up uniqueness: a fresh, unregistered application that will not
  // look for other instances.
  void become_ordinary_instance();

 protected:
  AppParts& parts() override { return parts_; }

 private:
  static void on_startup(GApplication*, gpointer self);
  static gint on_command_line(GApplication*, GApplicationCommandLine*, gpointer self);
  void make_application(bool unique);
  void run_setup();
  // A signal asked the process to end: the windows close as on a close
  // request, and the loop ends with the last of them.
  void end_on_request();
  WebKitWebContext* web_context();
  Result<std::string> dispatch(const InvokeRequest& request);

  AppParts parts_;
  AppIdentity identity_;
  LaunchContext launch_;
  GObjectPtr<GApplication> application_;
  GObjectPtr<WebKitWebContext> context_;
  std::vector<std::unique_ptr<GtkShellWindow>> windows_;
  std::vector<std::unique_ptr<WkgWebView>> views_;  // declared after windows_: destroyed first
  std::function<void(const LaunchContext&)> later_launch_;
  bool setup_scheduled_ = false;
  enum class Setup { waiting, running, done };
  Setup setup_ = Setup::waiting;
  bool end_requested_ = false;  // during the setup step: ends once it returns
};

}  // namespace tovra::shell::gtk

// An in-memory shell for tests: windows and views that hold their state in
// plain fields, record every command in one call log, fail on request and let
// a test fire window events and page events by hand. No display is needed.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tovra/shell/app.h"
#include "tovra/shell/backend.h"
#include "tovra/shell/services.h"

namespace tovra::shell::fake {

class FakeApp;

// What the desktop looks like to the fake: its monitors and the scale factor
// a new window gets. The first monitor is the primary one.
struct Screen {
  std::vector<Monitor> monitors;
  double scale_factor = 1.0;
  // The desktop places windows itself and tells no program where (as Wayland
  // compositors do): position queries fail, and moves are neither made nor
  // reported.
  bool places_windows = false;
};

// One monitor of `width` x `height` physical pixels at the origin, with a
// work area that leaves `panel` pixels at the bottom.
Monitor make_monitor(std::uint32_t width, std::uint32_t height, std::uint32_t panel = 0,
                     double scale_factor = 1.0);

class FakeWindow : public Window {
 public:
  FakeWindow(FakeApp& app, WindowOptions options);

  const std::string& label() const override { return options_.label; }
  const WindowOptions& options() const { return options_; }

  Result<bool> is_maximized() override;
  Result<bool> is_minimized() override;
  Result<bool> is_fullscreen() override;
  Result<bool> is_visible() override;
  Result<PhysicalSize> inner_size() override;
  Result<PhysicalPosition> outer_position() override;
  Result<double> scale_factor() override;
  Result<std::optional<Monitor>> current_monitor() override;
  Result<std::vector<Monitor>> available_monitors() override;

  Status maximize() override;
  Status unmaximize() override;
  Status minimize() override;
  Status unminimize() override;
  Status show() override;
  Status set_focus() override;
  Status center() override;
  Status close() override;
  Status start_dragging() override;
  Status set_size(PhysicalSize size) override;
  Status set_position(PhysicalPosition position) override;
  Status set_resizable(bool resizable) override;
  Status set_fullscreen(bool fullscreen) override;
  Status on_event(std::function<void(const WindowEvent&)> hook) override;

  // Test side. The window's state, read without going through the queries
  // (which may be set to fail).
  bool maximized() const { return maximized_; }
  bool minimized() const { return minimized_; }
  bool fullscreen() const { return fullscreen_; }
  bool visible() const { return visible_; }
  bool resizable() const { return resizable_; }
  bool focused() const { return focused_; }
  bool closed() const { return closed_; }
  PhysicalSize normal_size() const { return normal_size_; }
  PhysicalPosition position() const { return position_; }
  // The size the window shows now: the work area when maximized, the normal size otherwise.
  PhysicalSize shown_size() const;
  std::size_t hook_count() const { return hooks_.size(); }

  // Moves the window's state without a command: what the user or the window
  // manager does. Queues the matching events like the commands do.
  void user_resize(PhysicalSize size);
  void change_scale_factor(double scale_factor);
  // Calls every hook with `event` now.
  void fire(const WindowEvent& event);

 private:
  Status command(std::string_view op, std::string_view arguments = {});
  Status query(std::string_view op) const;
  void queue_resized();
  std::optional<Monitor> monitor_now() const;

  FakeApp& app_;
  WindowOptions options_;
  bool maximized_ = false, minimized_ = false, fullscreen_ = false, visible_ = true;
  bool resizable_ = true, focused_ = false, closed_ = false;
  PhysicalSize normal_size_;
  PhysicalPosition position_;
  double scale_factor_ = 1.0;
  std::vector<std::function<void(const WindowEvent&)>> hooks_;
};

class FakeWebView : public WebView {
 public:
  FakeWebView(FakeApp& app, FakeWindow& window, WebViewOptions options);

  const std::string& label() const override { return options_.label; }
  Window& window() override { return window_; }
  const WebViewOptions& options() const { return options_; }

  Status set_position(PhysicalPosition position) override;
  Status set_size(PhysicalSize size) override;
  Status set_focus() override;
  using WebView::navigate;
  Status navigate(const url::Url& address, AddressSecrecy secrecy) override;
  Status watch_load_failures(std::function<void(WebView&, const LoadFailure&)> watcher) override;

  // Test side.
  PhysicalPosition position() const { return position_; }
  PhysicalSize size() const { return size_; }
  bool focused() const { return focused_; }
  // The address of the current page: the first local page, then the last navigation.
  const std::string& address() const { return address_; }
  std::size_t watcher_count() const { return watchers_.size(); }

  // A page asks to go to `target`: runs the navigation handler and, when it
  // allows the navigation (or there is none), makes `target` the current page.
  bool request_navigation(const url::Url& target);
  // A page asks for a new window; `allow` when the view has no handler.
  NewWindowResponse request_new_window(const url::Url& target);
  // A top-level load ends: the page-load handler hears of it.
  void finish_load(bool succeeded);
  // A top-level load fails: every installed watcher hears of it.
  void fail_load(const LoadFailure& failure);
  // The view's web process ends: the view's handler hears of it with the
  // current address, which counts as secret when the last navigate() that
  // reached it was.
  void end_process(ProcessEndReason reason = ProcessEndReason::crashed);

 private:
  Status command(std::string_view op, std::string_view arguments = {});

  FakeApp& app_;
  FakeWindow& window_;
  WebViewOptions options_;
  PhysicalPosition position_;
  PhysicalSize size_;
  bool focused_ = false;
  std::string address_;
  bool secret_ = false;  // address_ came from a navigation with a secret
  std::vector<std::function<void(WebView&, const LoadFailure&)>> watchers_;
};

class FakeApp : public App {
 public:
  explicit FakeApp(AppBuilder builder, Screen screen = {}, LaunchContext launch = {});
  ~FakeApp() override;

  Window* window(std::string_view label) override;
  WebView* webview(std::string_view label) override;
  Result<Window*> create_window(const WindowOptions& options) override;
  Result<WebView*> add_webview(Window& window, const WebViewOptions& options) override;

  // Initializes the services in registration order, as building does.
  Status initialize();
  // Runs the setup step, as the start of the event loop does.
  Status run_setup();
  // initialize() then run_setup().
  Status start();
  // Delivers the window events that commands have queued since the last call,
  // as one turn of the event loop would.
  void process_events();
  // The event loop ends: every service hears `exiting`.
  void end_loop();

  FakeWindow* fake_window(std::string_view label);
  FakeWebView* fake_webview(std::string_view label);
  const std::vector<std::unique_ptr<Service>>& services() { return parts_.services; }
  Result<std::string> invoke(const InvokeRequest& request);
  std::optional<LocalPageResponse> serve_local_page(std::string_view address);
  const LaunchContext& launch() const { return launch_; }

  Screen& screen() { return screen_; }

  // Every command, in the order it was made, as "<object> <op>[ <arguments>]":
  // "create_window main", "add_webview titlebar", "window main maximize",
  // "window main set_size 1296x720", "view main navigate <address>[ no-store]", ...
  // Queries are not recorded.
  const std::vector<std::string>& calls() const { return calls_; }
  // The recorded calls that start with `prefix`.
  std::vector<std::string> calls_starting_with(std::string_view prefix) const;
  void clear_calls() { calls_.clear(); }

  // Makes the operation "<object> <op>" fail from now on (the same key as in
  // the call log without arguments: "window main maximize",
  // "window main inner_size", "view titlebar set_size", "add_webview main",
  // "create_window main", "service 1 initialize"). A failing command is still
  // recorded.
  void make_fail(std::string key) { failing_.insert(std::move(key)); }
  void stop_failing(const std::string& key) { failing_.erase(key); }

  // Used by the fake's windows and views.
  void record(std::string entry) { calls_.push_back(std::move(entry)); }
  bool should_fail(const std::string& key) const { return failing_.contains(key); }
  void queue_event(FakeWindow& window, WindowEvent event);

 protected:
  AppParts& parts() override { return parts_; }

 private:
  AppParts parts_;
  Screen screen_;
  LaunchContext launch_;
  std::vector<std::unique_ptr<FakeWindow>> windows_;
  std::vector<std::unique_ptr<FakeWebView>> views_;
  std::deque<std::pair<std::string, WindowEvent>> pending_;
  std::vector<std::string> calls_;
  std::set<std::string> failing_;
  bool initialized_ = false;
};

// The fake single-instance guard: never finds another instance. A test plays
// a later launch with `hand_off`, which forwards the arguments to the deep-link
// intake (when one is registered) and then calls the program's callback, as
// the real guard does.
class FakeSingleInstanceGuard : public Service {
 public:
  explicit FakeSingleInstanceGuard(HandoffCallback on_handoff) : on_handoff_(std::move(on_handoff)) {}
  Status initialize(App& app, const LaunchContext& launch) override;
  void hand_off(App& app, const LaunchContext& launch);
  bool initialized() const { return initialized_; }

 private:
  HandoffCallback on_handoff_;
  bool initialized_ = false;
};

// The fake opener: records every address it is asked to open and fails with
// `failure` when that is set.
class RecordingOpener : public Opener {
 public:
  Status initialize(App& app, const LaunchContext& launch) override;
  Status open(std::string_view address) override;

  std::vector<std::string> opened;
  std::optional<std::string> failure;
};

// The options of the window "main" with every other field at its default.
WindowOptions main_window_options();
// The options of a view labelled `label` with every other field at its default.
WebViewOptions view_options(std::string label);
// Creates the window "main" and adds one view per label, in order; returns the
// first failure.
Status open_main_window(App& app, const std::vector<std::string>& view_labels = {"main"});

// What the fake's build_and_run does between the setup step and the end of the
// loop; tests set it before calling the program's `run`. By default nothing.
void set_event_loop(std::function<void(FakeApp&)> loop);
// The screen that build_and_run's application gets.
void set_screen(Screen screen);

}  // namespace tovra::shell::fake

// The fake application: owns the windows and views, runs the services and
// the setup step when a test says so, and keeps the call log.
#include "tovra/shell/fake.h"

namespace tovra::shell::fake {

FakeApp::FakeApp(AppBuilder builder, Screen screen, LaunchContext launch)
    : parts_(std::move(builder).take()), screen_(std::move(screen)), launch_(std::move(launch)) {}

FakeApp::~FakeApp() = default;

Window* FakeApp::window(std::string_view label) { return fake_window(label); }
WebView* FakeApp::webview(std::string_view label) { return fake_webview(label); }

FakeWindow* FakeApp::fake_window(std::string_view label) {
  for (auto& w : windows_)
    if (w->label() == label && !w->closed()) return w.get();
  return nullptr;
}

FakeWebView* FakeApp::fake_webview(std::string_view label) {
  for (auto& v : views_)
    if (v->label() == label && !static_cast<FakeWindow&>(v->window()).closed()) return v.get();
  return nullptr;
}

Result<Window*> FakeApp::create_window(const WindowOptions& options) {
  std::string key = "create_window " + options.label;
  record(key);
  if (should_fail(key)) return fail(key + " failed");
  if (fake_window(options.label)) return fail("a window labelled " + options.label + " exists");
  windows_.push_back(std::make_unique<FakeWindow>(*this, options));
  FakeWindow& created = *windows_.back();
  for (auto& s : parts_.services) s->window_created(*this, created);
  return static_cast<Window*>(&created);
}

Result<WebView*> FakeApp::add_webview(Window& window, const WebViewOptions& options) {
  std::string key = "add_webview " + options.label;
  record(key);
  if (should_fail(key)) return fail(key + " failed");
  if (fake_webview(options.label)) return fail("a view labelled " + options.label + " exists");
  auto* owner = dynamic_cast<FakeWindow*>(&window);
  if (!owner) return fail("the window is not one of this application's");
  views_.push_back(std::make_unique<FakeWebView>(*this, *owner, options));
  return static_cast<WebView*>(views_.back().get());
}

Status FakeApp::initialize() {
  if (initialized_) return fail("the application is initialized already");
  initialized_ = true;
  for (std::size_t i = 0; i < parts_.services.size(); ++i) {
    std::string key = "service " + std::to_string(i) + " initialize";
    record(key);
    if (should_fail(key)) return fail(key + " failed");
    if (auto s = parts_.services[i]->initialize(*this, launch_); !s) return s;
  }
  return {};
}

Status FakeApp::run_setup() {
  record("setup");
  if (!parts_.setup) return {};
  return parts_.setup(*this);
}

Status FakeApp::start() {
  if (auto s = initialize(); !s) return s;
  return run_setup();
}

void FakeApp::queue_event(FakeWindow& window, WindowEvent event) {
  pending_.emplace_back(window.label(), event);
}

void FakeApp::process_events() {
  while (!pending_.empty()) {
    auto [label, event] = pending_.front();
    pending_.pop_front();
    for (auto& w : windows_)
      if (w->label() == label) w->fire(event);
  }
}

void FakeApp::end_loop() {
  record("exiting");
  for (auto& s : parts_.services) s->exiting(*this);
}

Result<std::string> FakeApp::invoke(const InvokeRequest& request) {
  if (!parts_.command_handler) return fail("no command handler");
  return parts_.command_handler(*this, request);
}

std::optional<LocalPageResponse> FakeApp::serve_local_page(std::string_view address) {
  if (!parts_.local_pages) return std::nullopt;
  return parts_.local_pages(address);
}

std::vector<std::string> FakeApp::calls_starting_with(std::string_view prefix) const {
  std::vector<std::string> found;
  for (const auto& call : calls_)
    if (call.starts_with(prefix)) found.push_back(call);
  return found;
}

}  // namespace tovra::shell::fake

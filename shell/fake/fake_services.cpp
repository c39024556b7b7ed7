// The fake backend's services and its build_and_run, so that the program's
// own `run` can be driven in a test process.
#include <cstdio>
#include <cstdlib>

#include "tovra/shell/fake.h"

namespace tovra::shell {
namespace fake {
namespace {

std::function<void(FakeApp&)>& event_loop() {
  static std::function<void(FakeApp&)> loop;
  return loop;
}

Screen& screen_for_run() {
  static Screen screen{{make_monitor(1920, 1080)}, 1.0};
  return screen;
}

}  // namespace

void set_event_loop(std::function<void(FakeApp&)> loop) { event_loop() = std::move(loop); }
void set_screen(Screen screen) { screen_for_run() = std::move(screen); }

Status FakeSingleInstanceGuard::initialize(App&, const LaunchContext&) {
  initialized_ = true;
  return {};
}

void FakeSingleInstanceGuard::hand_off(App& app, const LaunchContext& launch) {
  if (auto* intake = app.service<DeepLinkIntake>()) intake->accept_arguments(launch.arguments);
  if (on_handoff_) on_handoff_(app, launch);
}

Status RecordingOpener::initialize(App&, const LaunchContext&) { return {}; }

Status RecordingOpener::open(std::string_view address) {
  opened.emplace_back(address);
  if (failure) return fail(*failure);
  return {};
}

}  // namespace fake

std::unique_ptr<Service> make_single_instance_guard(HandoffCallback on_handoff) {
  return std::make_unique<fake::FakeSingleInstanceGuard>(std::move(on_handoff));
}

std::unique_ptr<Opener> make_opener() { return std::make_unique<fake::RecordingOpener>(); }

// Like the real backends: returns only when building fails, and ends the
// process with status 0 when the loop is over.
Error build_and_run(AppBuilder builder, const AppIdentity&, const LaunchContext& launch) {
  fake::FakeApp app(std::move(builder), fake::screen_for_run(), launch);
  if (auto s = app.initialize(); !s) return fail(s.error());
  if (auto s = app.run_setup(); !s) {
    std::fprintf(stderr, "setup step failed: %s\n", s.error().c_str());
    std::exit(1);
  }
  if (fake::event_loop()) fake::event_loop()(app);
  app.end_loop();
  std::exit(0);
}

}  // namespace tovra::shell

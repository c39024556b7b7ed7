// The fake shell keeps the promises of the shell interface that the program's
// tests lean on: service order, window_created inside create_window, events
// delivered on the next turn of the loop, injected failures still recorded.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tovra/shell/fake.h"

namespace tovra::shell::fake {
namespace {

using ::testing::ElementsAre;

class Probe : public Service {
 public:
  Probe(std::vector<std::string>& seen, std::string name) : seen_(seen), name_(std::move(name)) {}
  Status initialize(App&, const LaunchContext&) override {
    seen_.push_back(name_ + " initialize");
    return {};
  }
  void window_created(App& app, Window& window) override {
    // The window can be found by its label before the create call returns.
    seen_.push_back(name_ + " window_created " + window.label() +
                    (app.window(window.label()) ? " (listed)" : ""));
  }
  void exiting(App&) override { seen_.push_back(name_ + " exiting"); }

 private:
  std::vector<std::string>& seen_;
  std::string name_;
};

TEST(FakeShell, ServicesRunInRegistrationOrderAroundTheSetupStep) {
  std::vector<std::string> seen;
  AppBuilder builder;
  builder.service(std::make_unique<Probe>(seen, "first"))
      .service(std::make_unique<Probe>(seen, "second"))
      .setup([&](App& app) -> Status {
        seen.push_back("setup");
        WindowOptions options;
        options.label = "main";
        auto window = app.create_window(options);
        if (!window) return fail(window.error());
        seen.push_back("created");
        return {};
      });
  FakeApp app(std::move(builder));
  ASSERT_TRUE(app.start().ok());
  app.end_loop();
  EXPECT_THAT(seen, ElementsAre("first initialize", "second initialize", "setup",
                                "first window_created main (listed)",
                                "second window_created main (listed)", "created", "first exiting",
                                "second exiting"));
}

TEST(FakeShell, FailingServiceStopsInitialization) {
  std::vector<std::string> seen;
  AppBuilder builder;
  builder.service(std::make_unique<Probe>(seen, "first")).service(std::make_unique<Probe>(seen, "second"));
  FakeApp app(std::move(builder));
  app.make_fail("service 1 initialize");
  EXPECT_FALSE(app.initialize().ok());
  EXPECT_THAT(seen, ElementsAre("first initialize"));
}

TEST(FakeShell, WindowCommandsChangeStateAndQueueEvents) {
  FakeApp app(AppBuilder{}, Screen{{make_monitor(1280, 800, 40)}, 1.0});
  WindowOptions options;
  options.label = "main";
  options.inner_size = {1440, 900};
  options.center = true;
  auto created = app.create_window(options);
  ASSERT_TRUE(created.ok());
  FakeWindow& window = *app.fake_window("main");
  std::vector<WindowEvent::Kind> kinds;
  ASSERT_TRUE(window.on_event([&](const WindowEvent& e) { kinds.push_back(e.kind); }).ok());

  EXPECT_EQ(*window.inner_size(), (PhysicalSize{1440, 900}));
  ASSERT_TRUE(window.maximize().ok());
  EXPECT_TRUE(kinds.empty()) << "events arrive on the next turn of the loop";
  EXPECT_EQ(*window.inner_size(), (PhysicalSize{1280, 760}));
  ASSERT_TRUE(window.minimize().ok());
  EXPECT_EQ(*window.inner_size(), (PhysicalSize{0, 0}));
  app.process_events();
  EXPECT_THAT(kinds, ElementsAre(WindowEvent::Kind::resized, WindowEvent::Kind::resized));

  app.make_fail("window main maximize");
  app.make_fail("window main inner_size");
  EXPECT_FALSE(window.maximize().ok());
  EXPECT_FALSE(window.inner_size().ok());
  EXPECT_THAT(app.calls(), ElementsAre("create_window main", "window main on_event", "window main maximize",
                                       "window main minimize", "window main maximize"));
}

TEST(FakeShell, HandOffForwardsArgumentsToTheIntakeBeforeTheCallback) {
  std::vector<std::string> seen;
  class Intake : public DeepLinkIntake {
   public:
    explicit Intake(std::vector<std::string>& s) : seen_(s) {}
    Status initialize(App&, const LaunchContext&) override { return {}; }
    void accept_arguments(const std::vector<std::string>& arguments) override {
      seen_.push_back("intake " + arguments.back());
    }
    std::vector<std::string>& seen_;
  };
  AppBuilder builder;
  builder.service(make_single_instance_guard([&](App&, const LaunchContext& launch) {
    seen.push_back("callback " + launch.working_directory);
  }));
  builder.service(std::make_unique<Intake>(seen)).service(make_opener());
  FakeApp app(std::move(builder));
  ASSERT_TRUE(app.initialize().ok());
  app.service<FakeSingleInstanceGuard>()->hand_off(app, {{"tovra", "tovra://auth?code=1"}, "/home"});
  EXPECT_THAT(seen, ElementsAre("intake tovra://auth?code=1", "callback /home"));

  auto* opener = app.service<RecordingOpener>();
  ASSERT_NE(opener, nullptr);
  opener->failure = "no browser";
  EXPECT_EQ(opener->open("https://example.test/").error(), "no browser");
  EXPECT_THAT(opener->opened, ElementsAre("https://example.test/"));
}

}  // namespace
}  // namespace tovra::shell::fake

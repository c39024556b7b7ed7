// The acceptance rule as a table, and the intake on both roads: the process's
// own arguments at startup and a later launch handed over by the guard.
#include "signin/deep_link_intake.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "signin/pending_completion.h"
#include "signin/pending_login.h"
#include "signin/sign_in.h"
#include "tovra/shell/fake.h"
#include "tovra/testing/case_name.h"

namespace tovra::signin {
namespace {

using shell::fake::FakeApp;
using shell::fake::FakeSingleInstanceGuard;

struct ArgumentsCase {
  std::vector<std::string> arguments;
  std::optional<std::string> accepted;  // the serialized link, or nullopt
};

// What the case is about, for its name and for failures.
std::string describe(const ArgumentsCase& c) {
  std::string text;
  for (std::size_t i = 1; i < c.arguments.size(); ++i) text += (i > 1 ? " " : "") + c.arguments[i];
  return text.empty() ? "no arguments" : text;
}
void PrintTo(const ArgumentsCase& c, std::ostream* out) { *out << describe(c); }

class AcceptanceRule : public testing::TestWithParam<ArgumentsCase> {};

TEST_P(AcceptanceRule, ExactlyOneAbsoluteLinkOfAConfiguredScheme) {
  const auto& c = GetParam();
  auto link = accepted_link(c.arguments, {"tovra"});
  ASSERT_EQ(link.has_value(), c.accepted.has_value());
  if (link) {
    EXPECT_EQ(link->href(), *c.accepted);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, AcceptanceRule,
    testing::Values(
        ArgumentsCase{{"/usr/bin/tovra", "tovra://auth?code=abc"}, "tovra://auth?code=abc"},
        ArgumentsCase{{"/usr/bin/tovra", "TOVRA://auth?code=abc"}, "tovra://auth?code=abc"},
        ArgumentsCase{{"/usr/bin/tovra", "  tovra://auth?code=abc\n"}, "tovra://auth?code=abc"},
        ArgumentsCase{{"tovra", "tovra:anything"}, "tovra:anything"},
        ArgumentsCase{{}, std::nullopt}, ArgumentsCase{{"/usr/bin/tovra"}, std::nullopt},
        ArgumentsCase{{"/usr/bin/tovra", "tovra://auth?code=abc", "--verbose"}, std::nullopt},
        ArgumentsCase{{"/usr/bin/tovra", "--verbose", "tovra://auth?code=abc"}, std::nullopt},
        ArgumentsCase{{"/usr/bin/tovra", "https://tovra.app/"}, std::nullopt},
        ArgumentsCase{{"/usr/bin/tovra", "/home/ana/file.txt"}, std::nullopt},
        ArgumentsCase{{"/usr/bin/tovra", "tovra"}, std::nullopt},
        ArgumentsCase{{"/usr/bin/tovra", ""}, std::nullopt},
        ArgumentsCase{{"/usr/bin/tovra", "tovra-app://tovra.localhost/"}, std::nullopt},
        ArgumentsCase{{"/usr/bin/tovra", "xtovra://auth"}, std::nullopt},
        ArgumentsCase{{"/usr/bin/tovra", "http://[::1"}, std::nullopt}),
    [](const testing::TestParamInfo<ArgumentsCase>& param_info) { return cases::name(param_info.index, describe(param_info.param)); });

TEST(DeepLinkService, CallsEverySubscriberAtOnceWithTheOneLink) {
  auto service = make_deep_link_service({"tovra"});
  std::vector<std::string> first, second;
  service->subscribe([&](const std::vector<url::Url>& links) {
    for (const auto& l : links) first.push_back(l.href());
  });
  service->subscribe([&](const std::vector<url::Url>& links) {
    for (const auto& l : links) second.push_back(l.href());
  });
  service->accept_arguments({"tovra", "https://tovra.app"});
  service->accept_arguments({"tovra", "tovra://auth?code=1"});
  EXPECT_EQ(first, std::vector<std::string>{"tovra://auth?code=1"});
  EXPECT_EQ(second, first);
}

// The fake application as startup builds it: guard, deep-link service, and
// a setup step that subscribes the sign-in completion.
FakeApp app_launched_with(std::vector<std::string> arguments, std::vector<std::string>& handed_off) {
  shell::AppBuilder builder;
  builder.service(std::make_unique<FakeSingleInstanceGuard>(
      [&handed_off](shell::App& app, const shell::LaunchContext& launch) {
        handed_off.push_back(launch.arguments.back());
        show_main_window(app);
      }));
  builder.service(make_deep_link_service({"tovra"}));
  builder.manage(PendingLogin{});
  builder.manage(PendingCompletion{});
  builder.setup([](shell::App& app) -> Status {
    app.service<DeepLinkService>()->subscribe(
        [&app](const std::vector<url::Url>& links) { finish_desktop_sign_in(app, links); });
    return shell::fake::open_main_window(app);
  });
  return FakeApp(std::move(builder), {}, shell::LaunchContext{std::move(arguments), "/"});
}

TEST(DeepLinkService, OwnLaunchLinkReachesNoHandler) {
  std::vector<std::string> handed_off;
  auto app = app_launched_with({"tovra", "tovra://auth?code=abc"}, handed_off);
  app.state<PendingLogin>().replace("v");
  testing::internal::CaptureStderr();
  ASSERT_TRUE(app.start().ok());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(app.calls_starting_with("view main navigate").empty());
  EXPECT_EQ(app.state<PendingLogin>().take(), "v");
}

TEST(DeepLinkService, HandedOverLinkCompletesTheSignInBeforeTheWindowIsRaised) {
  std::vector<std::string> handed_off;
  auto app = app_launched_with({"tovra"}, handed_off);
  ASSERT_TRUE(app.start().ok());
  app.state<PendingLogin>().replace("v");
  app.clear_calls();

  auto* guard = app.service<FakeSingleInstanceGuard>();
  guard->hand_off(app, {{"tovra", "TOVRA://auth?code=abc"}, "/tmp"});
  auto calls = app.calls();
  ASSERT_GE(calls.size(), 4u);
  EXPECT_TRUE(calls[0].starts_with("view main navigate ")) << calls[0];
  EXPECT_TRUE(calls[0].ends_with("/api/desktop/session?code=abc&verifier=v no-store")) << calls[0];
  EXPECT_EQ(handed_off, std::vector<std::string>{"TOVRA://auth?code=abc"});

  // A launch with the link among other arguments only raises the window.
  app.state<PendingLogin>().replace("w");
  app.clear_calls();
  guard->hand_off(app, {{"tovra", "--new", "tovra://auth?code=abc"}, "/tmp"});
  EXPECT_TRUE(app.calls_starting_with("view main navigate").empty());
  EXPECT_FALSE(app.calls_starting_with("window main show").empty());
  EXPECT_EQ(app.state<PendingLogin>().take(), "w");
}

}  // namespace
}  // namespace tovra::signin

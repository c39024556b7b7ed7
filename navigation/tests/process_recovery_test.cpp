// A view whose web process ended: where the content view goes back to, when
// it stops reopening on its own, and the title bar's reload.
#include "navigation/process_recovery.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "config/web_url.h"
#include "tovra/shell/fake.h"
#include "tovra/testing/local_page_origin.h"

namespace tovra::navigation {
namespace {

using namespace std::chrono_literals;
using shell::ProcessEndReason;
using shell::ProcessGone;

// Checks what happens to a view after its web process ends, first on plain values and then through
// a fake app. A crash history is fed chosen times, the ended page's address becomes an optional
// return target, and that target becomes a connection page address with or without the wait. The
// fixture then checks the combined result by installing the watcher as a view's process-gone hook,
// on a clock the tests move by hand. The title bar's hook is tested apart, since it reloads
// however often the process ends.
const std::string kConnectionPage = TOVRA_LOCAL_PAGE_ORIGIN "/index.html";

// An end counts while it is less than 60 s old, and the current one is included. At 61s in the
// fifth case, the ends at 2s and 3s still count and make three with the new one, while the end at
// 1s is exactly a minute old and has dropped out.
TEST(CrashHistory, TheThirdEndWithinAMinuteIsOneTooMany) {
  const struct {
    const char* name;
    // Offsets from a common start, not gaps between ends.
    std::vector<Clock::duration> at;
    // One expected answer per entry of `at`, in the same order, because asking also records the
    // end.
    std::vector<bool> too_many;
  } cases[] = {
      {"three in a row", {0s, 1s, 2s}, {false, false, true}},
      {"the third just inside the minute", {0s, 30s, 59999ms}, {false, false, true}},
      {"the first a minute old", {0s, 30s, 60s}, {false, false, false}},
      {"spaced out", {0s, 40s, 80s, 120s, 160s}, {false, false, false, false, false}},
      {"every later one counts too", {0s, 1s, 2s, 3s, 61s, 62s}, {false, false, true, true, true, true}},
      {"a quiet minute starts afresh", {0s, 1s, 2s, 70s, 71s, 72s}, {false, false, true, false, false, true}},
  };
  for (const auto& c : cases) {
    // A fresh history per case, or ends from the previous row would count in this one.
    CrashHistory history;
    Clock::time_point start{};
    std::vector<bool> seen;
    for (auto at : c.at) seen.push_back(history.too_many(start + at));
    EXPECT_EQ(seen, c.too_many) << c.name;
  }
}

// The target must share the web app's origin, so another path is fine but http, a lookalike host
// or a relative address is not. A target read back from the connection page's `volver` passes the
// same checks, and the first `volver` wins when there are two.
TEST(ReturnTarget, OnlyAWebAppPageWithoutSecretsIsComeBackTo) {
  const auto web = url::Url::parse("https://tovra.app/app");
  ASSERT_TRUE(web);
  const std::string page = kConnectionPage + "?volver=";
  const struct {
    std::string uri;
    bool secret;
    std::optional<std::string> target;
  } cases[] = {
      {"https://tovra.app/notas/7?tab=a&b=c%20d#parte", false, "https://tovra.app/notas/7?tab=a&b=c%20d#parte"},
      {"HTTPS://TOVRA.APP:443", false, "https://tovra.app/"},
      // Reached through a navigation with a secret, redirected or not.
      {"https://tovra.app/notas", true, std::nullopt},
      {"https://tovra.app/api/desktop/session?code=c0de&verifier=v3r", false, std::nullopt},
      {"https://tovra.app/api/desktop/session", false, std::nullopt},
      // The connection page keeps the target it had.
      {page + "https%3A%2F%2Ftovra.app%2Fnotas%3Fa%3D1%23b", false, "https://tovra.app/notas?a=1#b"},
      {kConnectionPage + "?esperar=1&volver=https%3A%2F%2Ftovra.app%2Fx&volver=https%3A%2F%2Ftovra.app%2Fy", false,
       "https://tovra.app/x"},
      {page + "https%3A%2F%2Ftovra.app%2Fapi%2Fdesktop%2Fsession%3Fcode%3Dc%26verifier%3Dv", false, std::nullopt},
      {page + "https%3A%2F%2Fevil.test%2F", false, std::nullopt},
      {page + "%2Fnotas", false, std::nullopt},
      {page, false, std::nullopt},
      {kConnectionPage, false, std::nullopt},
      {kConnectionPage + "?esperar=1", false, std::nullopt},
      {TOVRA_LOCAL_PAGE_ORIGIN "/titlebar.html?volver=https%3A%2F%2Ftovra.app%2Fx", false, std::nullopt},
      {"https://tovra.app.evil.test/", false, std::nullopt},
      {"http://tovra.app/", false, std::nullopt},
      {"https://accounts.google.com/o/oauth2/auth", false, std::nullopt},
      {"about:blank", false, std::nullopt},
      {"", false, std::nullopt},
  };
  for (const auto& c : cases) {
    auto target = return_target(ProcessGone{c.uri, c.secret, ProcessEndReason::crashed}, *web);
    // Has to stop the test on a mismatch: the comparison below dereferences the expected target,
    // which is empty in the refused cases.
    ASSERT_EQ(target.has_value(), c.target.has_value()) << c.uri;
    if (target) {
      EXPECT_EQ(target->href(), *c.target) << c.uri;
    }
  }
}

TEST(ReopenAddress, TheConnectionPageWithItsTargetAndTheWait) {
  auto target = url::Url::parse("https://tovra.app/a?b=c&d#e");
  ASSERT_TRUE(target);
  // The target's own ?, & and # are escaped. Left bare, "&d" would start a new parameter and "#e"
  // would become the connection page's fragment, cutting the target short.
  const std::string volver = "volver=https%3A%2F%2Ftovra.app%2Fa%3Fb%3Dc%26d%23e";
  EXPECT_EQ(reopen_address(*target, false).href(), kConnectionPage + "?" + volver);
  EXPECT_EQ(reopen_address(*target, true).href(), kConnectionPage + "?" + volver + "&esperar=1");
  EXPECT_EQ(reopen_address(std::nullopt, false).href(), kConnectionPage);
  // With no target the wait becomes the first parameter, so it follows "?" and not "&".
  EXPECT_EQ(reopen_address(std::nullopt, true).href(), kConnectionPage + "?esperar=1");
}

// Gives each test a main view already showing a web app page, with the watcher as its process-gone
// hook. The watcher reads the time from `now_`, so minutes pass without sleeping.
class ContentProcessWatcher : public testing::Test {
 protected:
  void SetUp() override {
    auto options = shell::fake::view_options("main");
    options.on_process_gone = content_process_watcher([this] { return now_; });
    ASSERT_TRUE(app_.create_window(shell::fake::main_window_options()).ok());
    ASSERT_TRUE(app_.add_webview(*app_.window("main"), options).ok());
    view_ = app_.fake_webview("main");
    // Built on the configured origin, so that the page qualifies as a return target whichever
    // address the build uses.
    auto page = url::Url::parse(web_url().origin().serialize() + "/tablero?x=1");
    ASSERT_TRUE(page);
    page_ = *page;
    ASSERT_TRUE(view_->request_navigation(*page_));
    // Drops the calls made during setup, so the tests count navigations from here on.
    app_.clear_calls();
  }

  // Ends the view's process `after` the last end; returns what was written.
  std::string end_after(Clock::duration after, ProcessEndReason reason = ProcessEndReason::crashed) {
    // The clock moves before the process ends, because the watcher reads it while handling the
    // end.
    now_ += after;
    testing::internal::CaptureStderr();
    view_->end_process(reason);
    return testing::internal::GetCapturedStderr();
  }

  shell::fake::FakeApp app_{shell::AppBuilder{}};
  shell::fake::FakeWebView* view_ = nullptr;
  std::optional<url::Url> page_;
  Clock::time_point now_{};
};

// The ends fall at 0, 20, 40, 50 and 110 s. The third and fourth have at least three within the
// minute and wait; at 110 s the one at 50 s is exactly a minute old, so the count is back to one.
TEST_F(ContentProcessWatcher, ReopensTwiceOnItsOwnThenWaitsForTheUser) {
  const std::string back = kConnectionPage + "?volver=" + url::form_urlencode(page_->href());
  const std::string line = "[desktop] the web process of the view main ended (crashed)\n";
  EXPECT_EQ(end_after(0s), line);
  EXPECT_EQ(view_->address(), back);
  // The connection page ended too: it keeps its return target.
  EXPECT_EQ(end_after(20s, ProcessEndReason::out_of_memory),
            "[desktop] the web process of the view main ended (out of memory)\n");
  // Same address as before: the target is taken out of the ended connection page's query and not
  // wrapped a second time.
  EXPECT_EQ(view_->address(), back);
  EXPECT_EQ(end_after(20s),
            "[desktop] the web process of the view main ended (crashed), 3 times within a minute: the connection "
            "page waits for a retry\n");
  EXPECT_EQ(view_->address(), back + "&esperar=1");
  // The user's retry brought the page back, and it ended once more.
  ASSERT_TRUE(view_->request_navigation(*page_));
  end_after(10s);
  EXPECT_EQ(view_->address(), back + "&esperar=1");
  // After a quiet minute it reopens on its own again.
  end_after(60s, ProcessEndReason::ended_by_request);
  EXPECT_EQ(view_->address(), back);
  // One navigation for each of the five ends, the waiting ones included; the user's retry is not
  // among them.
  EXPECT_EQ(app_.calls_starting_with("view main navigate").size(), 5u);
}

TEST_F(ContentProcessWatcher, NeverComesBackToAnAddressWithASecret) {
  auto session = url::Url::parse(web_url().origin().serialize() + "/api/desktop/session?code=c&verifier=v");
  ASSERT_TRUE(session);
  ASSERT_TRUE(view_->navigate(*session, shell::AddressSecrecy::secret).ok());
  end_after(0s);
  // Neither the code nor the verifier reaches the connection page's address, which has no query at
  // all here.
  EXPECT_EQ(view_->address(), kConnectionPage);
  // Another page committed since: that one is fine.
  ASSERT_TRUE(view_->request_navigation(*page_));
  end_after(61s);
  EXPECT_EQ(view_->address(), kConnectionPage + "?volver=" + url::form_urlencode(page_->href()));
}

// A failed navigation leaves the address alone and is not tried again: the single recorded call is
// the failed attempt itself.
TEST_F(ContentProcessWatcher, AViewThatCannotNavigateKeepsItsFrame) {
  app_.make_fail("view main navigate");
  end_after(0s);
  EXPECT_EQ(view_->address(), page_->href());
  EXPECT_EQ(app_.calls_starting_with("view main navigate").size(), 1u);
}

TEST(ReloadTitleBar, LoadsTheTitleBarPageAgainEachTime) {
  shell::fake::FakeApp app{shell::AppBuilder{}};
  auto options = shell::fake::view_options("titlebar");
  options.first_page = "titlebar.html";
  options.on_process_gone = reload_title_bar;
  ASSERT_TRUE(app.create_window(shell::fake::main_window_options()).ok());
  ASSERT_TRUE(app.add_webview(*app.window("main"), options).ok());
  testing::internal::CaptureStderr();
  // Four ends in a row, one more than makes the content view wait, yet each leads to a reload.
  for (int i = 0; i < 4; ++i) app.fake_webview("titlebar")->end_process();
  // Compares total length, which four plain lines must match; a note about repeated ends would
  // make it longer.
  EXPECT_EQ(testing::internal::GetCapturedStderr().size(),
            4 * std::string("[desktop] the web process of the view titlebar ended (crashed)\n").size());
  EXPECT_EQ(app.calls_starting_with("view titlebar navigate"),
            std::vector<std::string>(4, "view titlebar navigate " TOVRA_LOCAL_PAGE_ORIGIN "/titlebar.html"));
}

}  // namespace
}  // namespace tovra::navigation

// The WebView2 backend's wiring, against the fake engine: the program runs
// as it does in tovra.exe (its setup, permission table, page store and
// rules) in a real Win32 window under Wine, and the cases raise the engine's
// events on its two views (wv2_test_program.h).
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/layout_views.h"
#include "config/page_store.h"
#include "fake_engine/fake_views_by_page.h"
#include "fake_webview2.h"
#include "signin/pending_login.h"
#include "tovra/testing/system.h"
#include "win32.tasks.h"
#include "wv2.first_page_wait.h"
#include "wv2_test_program.h"

namespace tovra::shell::wv2 {
namespace {

namespace fs = std::filesystem;
using harness::calls_starting;
using harness::content;
using harness::eventually;
using harness::launched;
using harness::launched_addresses;
using harness::main_window;
using harness::program;
using harness::title_bar;
using harness::web;

RECT rect(LONG x, LONG y, LONG width, LONG height) { return RECT{x, y, x + width, y + height}; }
bool same(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != FALSE; }
std::string text(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right - r.left) + "x" +
         std::to_string(r.bottom - r.top);
}

// The window as the layout sees it, at another scale factor: Wine reports
// the build machine's 96 DPI for every window.
class ScaledWindow final : public Window {
 public:
  ScaledWindow(Window& real, double scale) : real_(real), scale_(scale) {}
  const std::string& label() const override { return real_.label(); }
  Result<bool> is_maximized() override { return real_.is_maximized(); }
  Result<bool> is_minimized() override { return real_.is_minimized(); }
  Result<bool> is_fullscreen() override { return real_.is_fullscreen(); }
  Result<bool> is_visible() override { return real_.is_visible(); }
  Result<PhysicalSize> inner_size() override { return real_.inner_size(); }
  Result<PhysicalPosition> outer_position() override { return real_.outer_position(); }
  Result<double> scale_factor() override { return scale_; }
  Result<std::optional<Monitor>> current_monitor() override { return real_.current_monitor(); }
  Result<std::vector<Monitor>> available_monitors() override { return real_.available_monitors(); }
  Status maximize() override { return real_.maximize(); }
  Status unmaximize() override { return real_.unmaximize(); }
  Status minimize() override { return real_.minimize(); }
  Status unminimize() override { return real_.unminimize(); }
  Status show() override { return real_.show(); }
  Status set_focus() override { return real_.set_focus(); }
  Status center() override { return real_.center(); }
  Status close() override { return real_.close(); }
  Status start_dragging() override { return real_.start_dragging(); }
  Status set_size(PhysicalSize size) override { return real_.set_size(size); }
  Status set_position(PhysicalPosition position) override { return real_.set_position(position); }
  Status set_resizable(bool resizable) override { return real_.set_resizable(resizable); }
  Status set_fullscreen(bool fullscreen) override { return real_.set_fullscreen(fullscreen); }
  Status on_event(std::function<void(const WindowEvent&)> hook) override { return real_.on_event(std::move(hook)); }

 private:
  Window& real_;
  double scale_;
};

TEST(Wv2Environment, OneEnvironmentWithTheBrowserArgumentsAndTheUserDataFolder) {
  TOVRA_FAKE_ENGINE_ONLY();
  auto created = calls_starting("environment\tCreateCoreWebView2EnvironmentWithOptions\t");
  ASSERT_FALSE(created.empty());
  EXPECT_EQ(created[0],
            "environment\tCreateCoreWebView2EnvironmentWithOptions\t--disable-features=msWebOOUI,msPdfOOUI,"
            "msSmartScreenProtection --force_high_performance_gpu --autoplay-policy=no-user-gesture-required\t" +
                fs::path(std::getenv("LOCALAPPDATA")).string() + "\\com.tovra.desktop");
  EXPECT_EQ(title_bar().parent(), content().parent());
  EXPECT_NE(GetAncestor(main_window(), GA_ROOT), nullptr);
}

TEST(Wv2Views, TakeTheirOptionsAndFirstPages) {
  TOVRA_FAKE_ENGINE_ONLY();
  EXPECT_EQ(title_bar().setting("IsWebMessageEnabled"), true);
  EXPECT_EQ(content().setting("IsWebMessageEnabled"), false);
  // Files dropped on the web app reach its page; the title bar takes none.
  EXPECT_EQ(title_bar().external_drop_allowed(), false);
  EXPECT_EQ(content().external_drop_allowed(), true);
  EXPECT_TRUE(title_bar().visible());
  EXPECT_TRUE(content().visible());
  // The setup's own views, the engine's first two (in whichever order the
  // program made them), each first sent to its own page.
  EXPECT_TRUE(eventually([] { return !fake::view_first_sent_to(fake::calls(), fake::kTitleBarPage).empty(); }));
  EXPECT_EQ((std::set<std::string>{fake::view_first_sent_to(fake::calls(), fake::kTitleBarPage),
                                   fake::view_first_sent_to(fake::calls(), fake::kConnectionPage)}),
            (std::set<std::string>{"view1", "view2"}));
  for (fake::View* v : fake::views())
    EXPECT_EQ(v->resource_filters(), std::vector<std::string>{"http://tovra.localhost/*"}) << v->name();
}

// The connection page is what the start waits for: the title bar's page
// is asked for once it has loaded.
TEST(Wv2Views, TheTitleBarsPageStartsOnceTheConnectionPageHasLoaded) {
  TOVRA_FAKE_ENGINE_ONLY();
  ASSERT_TRUE(eventually([] { return !fake::view_first_sent_to(fake::calls(), fake::kTitleBarPage).empty(); }));
  const std::vector<std::string> calls = fake::calls();
  const std::string asked =
      fake::view_first_sent_to(calls, fake::kTitleBarPage) + "\tNavigate\t" + std::string(fake::kTitleBarPage);
  const std::string loaded = fake::view_first_sent_to(calls, fake::kConnectionPage) + "\tNavigationCompleted\t" +
                             std::string(fake::kConnectionPage) + "\tsuccess";
  const auto first = [&](const std::string& line) { return std::find(calls.begin(), calls.end(), line); };
  ASSERT_NE(first(loaded), calls.end());
  EXPECT_LT(first(loaded), first(asked));
}

// The waiting page comes, once: at the end of the other's first page (also
// one that ended before it began to wait), never inside the handler that
// ended it, or after the patience whatever happens.
TEST(Wv2FirstPageWait, StartsOnceAtTheLeadersEndOrAfterThePatience) {
  using namespace std::chrono_literals;
  int started[3] = {};
  FirstPageEnd never, ending, ended;
  ended.reached();
  start_after(never, [&] { ++started[0]; }, 100ms);
  start_after(ending, [&] { ++started[1]; }, 300ms);
  start_after(ended, [&] { ++started[2]; }, 300ms);
  ending.reached();
  EXPECT_EQ(started[1], 0);
  bool patience_over = false;
  win32::post_task_after(400ms, [&] { patience_over = true; });
  ASSERT_TRUE(eventually([&] { return patience_over; }));
  EXPECT_EQ(started[0], 1);
  EXPECT_EQ(started[1], 1);
  EXPECT_EQ(started[2], 1);
}

TEST(Wv2Views, BridgeScriptInTheContentViewsTopLevelDocumentOnly) {
  TOVRA_FAKE_ENGINE_ONLY();
  auto scripts = content().scripts();
  ASSERT_EQ(scripts.size(), 1u);
  EXPECT_EQ(scripts[0].rfind("if (window === window.top) {\nwindow.__TOVRA_DESKTOP__ = Object.freeze({ version: ", 0), 0u)
      << scripts[0];
  for (const auto& script : title_bar().scripts()) {
    EXPECT_EQ(script.find("__TOVRA_DESKTOP__"), std::string::npos);
    EXPECT_EQ(script.rfind("if (window === window.top) {", 0), 0u);
  }
  // The title bar has the command bridge and its drag regions instead.
  ASSERT_EQ(title_bar().scripts().size(), 1u);
  EXPECT_NE(title_bar().scripts()[0].find("__TOVRA_IPC__"), std::string::npos);
  EXPECT_NE(title_bar().scripts()[0].find("data-drag-region"), std::string::npos);
}

TEST(Wv2Layout, BothControllersTakeTheirBoundsFromTheLayout) {
  TOVRA_FAKE_ENGINE_ONLY();
  auto* window = program().window("main");
  ASSERT_NE(window, nullptr);
  auto size = window->inner_size();
  ASSERT_TRUE(size.ok());
  const LONG w = static_cast<LONG>(size->width), h = static_cast<LONG>(size->height);
  struct Case {
    double scale;
    LONG bar;
  };
  for (Case c : {Case{1.0, 32}, Case{1.5, 48}}) {
    ScaledWindow scaled(*window, c.scale);
    layout_views(scaled, *program().webview("titlebar"), *program().webview("main"));
    EXPECT_TRUE(same(title_bar().bounds(), rect(0, 0, w, c.bar))) << c.scale << ": " << text(title_bar().bounds());
    EXPECT_TRUE(same(content().bounds(), rect(0, c.bar, w, h - c.bar))) << c.scale << ": " << text(content().bounds());
  }
  // A resize of the real window lays the views out again at its own scale
  // (the window manager may answer a moment later).
  const PhysicalSize target{w == 1200 ? 1100u : 1200u, h == 750 ? 700u : 750u};
  ASSERT_TRUE(window->set_size(target).ok());
  auto laid_out = [&] {
    return same(title_bar().bounds(), rect(0, 0, static_cast<LONG>(target.width), 32)) &&
           same(content().bounds(), rect(0, 32, static_cast<LONG>(target.width), static_cast<LONG>(target.height) - 32));
  };
  EXPECT_TRUE(eventually(laid_out)) << text(title_bar().bounds()) << " " << text(content().bounds());

  // A move is told to both controllers, whose bounds stay relative to the window.
  const std::size_t told = calls_starting(title_bar().name() + "\tNotifyParentWindowPositionChanged").size() +
                           calls_starting(content().name() + "\tNotifyParentWindowPositionChanged").size();
  auto from = window->outer_position();
  ASSERT_TRUE(from.ok());
  const PhysicalPosition to{from->x == 60 ? 100 : 60, from->y == 50 ? 90 : 50};
  ASSERT_TRUE(window->set_position(to).ok());
  EXPECT_TRUE(eventually([&] {
    return calls_starting(title_bar().name() + "\tNotifyParentWindowPositionChanged").size() +
               calls_starting(content().name() + "\tNotifyParentWindowPositionChanged").size() >=
           told + 2;
  }));
  EXPECT_TRUE(same(title_bar().bounds(), rect(0, 0, static_cast<LONG>(target.width), 32)));
}

TEST(Wv2Navigation, AnotherSiteIsCancelledAndGoesToTheBrowser) {
  TOVRA_FAKE_ENGINE_ONLY();
  launched().clear();
  EXPECT_FALSE(content().start_navigation("https://elsewhere.example/page?x=1"));
  fake::settle();
  EXPECT_EQ(launched_addresses(), std::vector<std::string>{"https://elsewhere.example/page?x=1"});
  // http on the local page host's name, but another port: another site.
  EXPECT_FALSE(content().start_navigation("http://tovra.localhost:8080/index.html"));
  // The web app and the local pages stay.
  EXPECT_TRUE(content().start_navigation(web("/inicio")));
  EXPECT_TRUE(content().start_navigation("http://tovra.localhost/index.html"));
  fake::settle();
  EXPECT_EQ(launched().size(), 2u);
}

// The engine waits for its handlers, and the system's opener may run a
// message loop and take seconds: the browser is started once the engine's
// handler has returned.
TEST(Wv2Navigation, TheBrowserIsStartedAfterTheEnginesHandlerHasReturned) {
  TOVRA_FAKE_ENGINE_ONLY();
  launched().clear();
  EXPECT_FALSE(content().start_navigation("https://elsewhere.example/a"));
  EXPECT_TRUE(content().request_new_window("https://elsewhere.example/b"));
  EXPECT_TRUE(launched().empty());
  fake::settle();
  ASSERT_EQ(launched_addresses(), (std::vector<std::string>{"https://elsewhere.example/a", "https://elsewhere.example/b"}));
  for (const auto& launch : launched()) EXPECT_FALSE(launch.inside_engine_handler) << launch.address;
}

TEST(Wv2Navigation, TheSignInHostStartsTheDesktopSignIn) {
  TOVRA_FAKE_ENGINE_ONLY();
  launched().clear();
  (void)program().state<signin::PendingLogin>().take();
  EXPECT_FALSE(content().start_navigation("https://accounts.google.com/o/oauth2/v2/auth?client_id=x"));
  fake::settle();
  ASSERT_EQ(launched().size(), 1u);
  EXPECT_EQ(launched()[0].address.rfind(web("/desktop/login?challenge="), 0), 0u) << launched()[0].address;
  EXPECT_TRUE(program().state<signin::PendingLogin>().take().has_value());
}

TEST(Wv2Navigation, NewWindowsAreHandledWithoutAWindowAndGoToTheBrowser) {
  TOVRA_FAKE_ENGINE_ONLY();
  launched().clear();
  EXPECT_TRUE(content().request_new_window("https://elsewhere.example/popup"));
  fake::settle();
  EXPECT_EQ(launched_addresses(), std::vector<std::string>{"https://elsewhere.example/popup"});
}

TEST(Wv2PageLoads, NetworkStatusesOnAWebAppPageLeadToTheConnectionPage) {
  TOVRA_FAKE_ENGINE_ONLY();
  const std::string page = web("/tablero?vista=1#arriba");
  const std::string fallback = "http://tovra.localhost/index.html?volver=" + url::form_urlencode(page);
  struct Case {
    COREWEBVIEW2_WEB_ERROR_STATUS status;
    bool falls_back;
  };
  for (Case c : {Case{COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT, true},
                 Case{COREWEBVIEW2_WEB_ERROR_STATUS_HOST_NAME_NOT_RESOLVED, true},
                 Case{COREWEBVIEW2_WEB_ERROR_STATUS_TIMEOUT, true},
                 Case{COREWEBVIEW2_WEB_ERROR_STATUS_SERVER_UNREACHABLE, true},
                 Case{COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED, true},
                 Case{COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_RESET, true},
                 Case{COREWEBVIEW2_WEB_ERROR_STATUS_DISCONNECTED, true},
                 Case{COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED, false},
                 Case{COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_EXPIRED, false},
                 Case{COREWEBVIEW2_WEB_ERROR_STATUS_VALID_AUTHENTICATION_CREDENTIALS_REQUIRED, false}}) {
    ASSERT_TRUE(content().begin_navigation(page));
    const std::size_t before = calls_starting(content().name() + "\tNavigate\t").size();
    content().fail_navigation(page, c.status);
    fake::settle();
    auto navigations = calls_starting(content().name() + "\tNavigate\t");
    if (c.falls_back) {
      ASSERT_EQ(navigations.size(), before + 1) << c.status;
      EXPECT_EQ(navigations.back(), content().name() + "\tNavigate\t" + fallback) << c.status;
      EXPECT_EQ(content().source(), fallback) << c.status;
    } else {
      EXPECT_EQ(navigations.size(), before) << c.status;
      EXPECT_EQ(content().source(), page) << c.status;
    }
  }
  // Another site failing, or a local page: left alone.
  const std::size_t before = calls_starting(content().name() + "\tNavigate\t").size();
  content().fail_navigation("http://tovra.localhost/index.html", COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT);
  fake::settle();
  EXPECT_EQ(calls_starting(content().name() + "\tNavigate\t").size(), before);
}

TEST(Wv2LocalPages, TheStoredPageWithItsHeaders) {
  TOVRA_FAKE_ENGINE_ONLY();
  auto answer = content().request_resource("http://tovra.localhost/index.html?volver=x");
  ASSERT_TRUE(answer.answered);
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.reason, "OK");
  EXPECT_EQ(answer.headers, "Content-Type: text/html\r\nAccess-Control-Allow-Origin: http://tovra.localhost");
  EXPECT_EQ(answer.body, config::embedded_pages().get("/index.html").value());
  auto bar = title_bar().request_resource("http://tovra.localhost/titlebar.html");
  EXPECT_EQ(bar.body, config::embedded_pages().get("/titlebar.html").value());
  // Another port of that host name is not the local page origin.
  EXPECT_FALSE(content().request_resource("http://tovra.localhost:8080/index.html").answered);
}

TEST(Wv2CommandBridge, TheTitleBarsLocalPageMinimizesTheContentViewIsRefused) {
  TOVRA_FAKE_ENGINE_ONLY();
  const std::string call = R"({"tovraIpc":true,"id":7,"cmd":"minimize","args":{}})";
  ASSERT_FALSE(IsIconic(main_window()));

  content().post_web_message("http://tovra.localhost/index.html", call);
  ASSERT_FALSE(content().posted_messages().empty());
  EXPECT_EQ(content().posted_messages().back(),
            R"({"error":"the permission table does not allow the command minimize here","id":7.0,"ok":false,"tovraIpc":true})");
  EXPECT_FALSE(IsIconic(main_window()));

  // The caller's address is the engine's: a remote page in the title bar is refused.
  title_bar().post_web_message("https://elsewhere.example/titlebar.html", call);
  EXPECT_NE(title_bar().posted_messages().back().find(R"("ok":false)"), std::string::npos);
  EXPECT_FALSE(IsIconic(main_window()));

  title_bar().post_web_message("http://tovra.localhost/titlebar.html", call);
  EXPECT_EQ(title_bar().posted_messages().back(), R"({"id":7.0,"ok":true,"tovraIpc":true,"value":null})");
  EXPECT_TRUE(eventually([] { return IsIconic(main_window()) != FALSE; }));

  // A message that is no call is not answered.
  const std::size_t answers = title_bar().posted_messages().size();
  title_bar().post_web_message("http://tovra.localhost/titlebar.html", R"("minimize")");
  EXPECT_EQ(title_bar().posted_messages().size(), answers);
}

TEST(Wv2Requests, CredentialsOnlyForTheWebApp) {
  TOVRA_FAKE_ENGINE_ONLY();
  EXPECT_FALSE(content().request_basic_authentication(web("/privado")));
  EXPECT_TRUE(content().request_basic_authentication("https://elsewhere.example/privado"));
  EXPECT_TRUE(title_bar().request_basic_authentication(web("/privado")));
}

TEST(Wv2Navigation, ASecretAddressIsLoadedWithoutCachingAndItsVisitCleared) {
  TOVRA_FAKE_ENGINE_ONLY();
  const std::string view = content().name();
  auto session = url::Url::parse(web("/api/desktop/session?code=c&verifier=v"));
  ASSERT_TRUE(session.ok());
  const std::size_t clears = calls_starting(view + "\tClearBrowsingData\t").size();
  ASSERT_TRUE(program().webview("main")->navigate(*session, AddressSecrecy::secret).ok());
  fake::settle();
  auto requests = calls_starting(view + "\tNavigateWithWebResourceRequest\t");
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.back(), view + "\tNavigateWithWebResourceRequest\t" + session->href() + "\tCache-Control: no-store");
  auto cleared = calls_starting(view + "\tClearBrowsingData\t");
  ASSERT_GT(cleared.size(), clears);
  // The disk cache and the history (0x100 | 0x1000).
  EXPECT_EQ(cleared.back(), view + "\tClearBrowsingData\t4352\twith a completion handler");
  // Once more as the next page starts, and then no more.
  EXPECT_TRUE(content().start_navigation(web("/inicio")));
  EXPECT_EQ(calls_starting(view + "\tClearBrowsingData\t").size(), cleared.size() + 1);
  EXPECT_TRUE(content().start_navigation(web("/otra")));
  EXPECT_EQ(calls_starting(view + "\tClearBrowsingData\t").size(), cleared.size() + 1);
}

// The session address answers with a redirect: the engine raises the start
// again with the same navigation id, and the page it leads to came from the
// secret address all the same.
TEST(Wv2Navigation, ARedirectKeepsTheSecretMarkOfItsNavigation) {
  TOVRA_FAKE_ENGINE_ONLY();
  const std::string view = content().name();
  auto session = url::Url::parse(web("/api/desktop/session?code=c2&verifier=v2"));
  ASSERT_TRUE(session.ok());
  content().redirect_to(session->href(), web("/inicio?bienvenida=1"));
  const std::size_t clears = calls_starting(view + "\tClearBrowsingData\t").size();
  ASSERT_TRUE(program().webview("main")->navigate(*session, AddressSecrecy::secret).ok());
  ASSERT_TRUE(eventually([] { return content().source() == web("/inicio?bienvenida=1"); }));
  EXPECT_EQ(calls_starting(view + "\tClearBrowsingData\t").size(), clears + 1);

  // Its page's process ends: the connection page comes back without that
  // page as its return target, as for any page a secret led to.
  const std::size_t navigations = calls_starting(view + "\tNavigate\t").size();
  content().end_render_process();
  fake::settle();
  auto after = calls_starting(view + "\tNavigate\t");
  ASSERT_EQ(after.size(), navigations + 1);
  EXPECT_EQ(after.back().rfind(view + "\tNavigate\thttp://tovra.localhost/index.html", 0), 0u) << after.back();
  EXPECT_EQ(after.back().find("volver="), std::string::npos) << after.back();
}

// The scripts that the content view's documents ran, from document `first` on.
std::vector<fake::ScriptRun> runs_since(int first) {
  std::vector<fake::ScriptRun> found;
  for (const auto& run : content().scripts_run())
    if (run.document >= first) found.push_back(run);
  return found;
}

bool holds(const fake::ScriptRun& run) { return run.script.find("animation-play-state: paused") != std::string::npos; }
bool lets_go(const fake::ScriptRun& run) { return run.script.find(".remove()") != std::string::npos; }

// Whether the last script run in the content view's documents since `first`
// told the page to hold its motions (nullopt: none was run).
std::optional<bool> told_to_hold(int first) {
  auto runs = runs_since(first);
  if (runs.empty()) return std::nullopt;
  return holds(runs.back());
}

// Minimizes or restores the window until it is so and the page was told of
// it last (when `first` is given). Under Wine the window manager may drop a request that comes
// while it still handles the one before, or apply a late minimize after a
// restore: the request is made again every two seconds until the window is
// as wanted, and the page, told of every change, ends up told of that one.
bool settles_minimized(bool wanted, std::optional<int> first) {
  ULONGLONG asked = 0;
  return eventually([&] {
    if ((IsIconic(main_window()) != FALSE) != wanted) {
      if (GetTickCount64() - asked > 2000) {
        ShowWindow(main_window(), wanted ? SW_MINIMIZE : SW_RESTORE);
        asked = GetTickCount64();
      }
      return false;
    }
    return !first || told_to_hold(*first) == wanted;
  });
}

// The page is told only of changes: hold and let go alternate.
bool alternates(const std::vector<fake::ScriptRun>& runs) {
  for (std::size_t i = 0; i < runs.size(); ++i)
    if (holds(runs[i]) != (i % 2 == 0) || lets_go(runs[i]) == (i % 2 == 0)) return false;
  return true;
}

// While the window is minimized the connection page is told to hold its
// motions, and told again when the window comes back. The view stays
// visible: an invisible view's page would run its timers less often, and
// the page's retries run on timers. The web app's pages are never told,
// not even one that loads while the window is minimized.
TEST(Wv2Unseen, TheConnectionPageHoldsItsMotionsWhileMinimizedTheWebAppNever) {
  const std::string connection = "http://tovra.localhost/index.html";
  // The cases run in the program's setup step, before the window is first
  // shown (a hidden window is not minimized the way a shown one is), and
  // an earlier case may have left it minimized.
  ASSERT_TRUE(eventually([] {
    if (!IsWindowVisible(main_window())) ShowWindow(main_window(), SW_SHOWNORMAL);
    else if (IsIconic(main_window())) ShowWindow(main_window(), SW_RESTORE);
    return IsWindowVisible(main_window()) != FALSE && !IsIconic(main_window());
  }));
  ASSERT_TRUE(content().start_navigation(connection));
  const int page = content().document();

  ASSERT_TRUE(settles_minimized(true, page));
  EXPECT_EQ(runs_since(page)[0].document, page);
  EXPECT_EQ(runs_since(page)[0].address, connection);
  EXPECT_FALSE(content().page_throttled());
  EXPECT_TRUE(title_bar().scripts_run().empty());  // a still strip: nothing to hold

  ASSERT_TRUE(settles_minimized(false, page));
  EXPECT_EQ(runs_since(page).back().document, page);
  EXPECT_TRUE(alternates(runs_since(page)));

  // Minimized while the web app's page is on its way: a script run now
  // would land in that page, so none is; nor once it has loaded.
  ASSERT_TRUE(content().begin_navigation(web("/inicio")));
  ASSERT_TRUE(settles_minimized(true, std::nullopt));
  ASSERT_TRUE(content().start_navigation(web("/inicio")));
  const int web_app = content().document();
  fake::settle();
  EXPECT_TRUE(runs_since(page + 1).empty());
  EXPECT_FALSE(content().page_throttled());

  // Back on the connection page while still minimized: told once it has loaded.
  ASSERT_TRUE(content().start_navigation(connection));
  ASSERT_TRUE(settles_minimized(true, web_app + 1));
  EXPECT_EQ(runs_since(web_app + 1)[0].document, content().document());
  ASSERT_TRUE(settles_minimized(false, web_app + 1));
  EXPECT_TRUE(alternates(runs_since(web_app + 1)));
}

}  // namespace
}  // namespace tovra::shell::wv2

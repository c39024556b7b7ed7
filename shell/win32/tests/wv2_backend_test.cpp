// The WebView2 backend's wiring, against the fake engine: the program runs
// as it does in tovra.exe (its setup, permission table, page store and
// rules) in a real Win32 window under Wine, and the cases raise the engine's
// events on its two views. The cases run inside the program's setup step,
// once the window and both views exist; the process's own message loop ends
// when they are done.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/layout_views.h"
#include "app/run.h"
#include "app/web_url.h"
#include "config/page_store.h"
#include "fake_webview2.h"
#include "signin/pending_login.h"
#include "tovra/shell/services.h"
#include "tovra/testing/system.h"
#include "win32.app.h"
#include "wv2.environment.h"

namespace tovra::shell::wv2 {
namespace {

namespace fs = std::filesystem;

// The opener the program reaches: it records the addresses instead of
// starting the desktop's browser.
class RecordingOpener final : public Opener {
 public:
  Status initialize(App&, const LaunchContext&) override { return {}; }
  Status open(std::string_view address) override {
    opened.emplace_back(address);
    return {};
  }
  std::vector<std::string> opened;
};

App* program = nullptr;
RecordingOpener* opener = nullptr;

fake::View& view(int n) { return *fake::views().at(static_cast<std::size_t>(n - 1)); }
fake::View& title_bar() { return view(1); }
fake::View& content() { return view(2); }
HWND main_window() { return content().parent(); }

std::vector<std::string> calls_starting(const std::string& prefix) {
  std::vector<std::string> found;
  for (const auto& line : fake::calls())
    if (line.rfind(prefix, 0) == 0) found.push_back(line);
  return found;
}

// The machine may be slow and shared: conditions that wait on the window
// manager are polled for up to 30 s, running the message loop meanwhile.
bool eventually(const std::function<bool()>& condition) {
  const ULONGLONG deadline = GetTickCount64() + 30000;
  for (;;) {
    fake::settle();
    if (condition()) return true;
    if (GetTickCount64() > deadline) return false;
    Sleep(50);
  }
}

RECT rect(LONG x, LONG y, LONG width, LONG height) { return RECT{x, y, x + width, y + height}; }
bool same(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != FALSE; }
std::string text(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right - r.left) + "x" +
         std::to_string(r.bottom - r.top);
}

std::string web(const std::string& path) { return web_url().origin().serialize() + path; }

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
  auto created = calls_starting("environment\tCreateCoreWebView2EnvironmentWithOptions\t");
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(created[0],
            "environment\tCreateCoreWebView2EnvironmentWithOptions\t--disable-features=msWebOOUI,msPdfOOUI,"
            "msSmartScreenProtection --force_high_performance_gpu --autoplay-policy=no-user-gesture-required\t" +
                fs::path(std::getenv("LOCALAPPDATA")).string() + "\\com.tovra.desktop");
  ASSERT_EQ(fake::views().size(), 2u);
  EXPECT_EQ(title_bar().parent(), content().parent());
  EXPECT_NE(GetAncestor(main_window(), GA_ROOT), nullptr);
}

TEST(Wv2Views, TakeTheirOptionsAndFirstPages) {
  EXPECT_EQ(title_bar().web_messages_enabled(), true);
  EXPECT_EQ(content().web_messages_enabled(), false);
  EXPECT_EQ(title_bar().browser_keys_enabled(), false);
  EXPECT_EQ(content().browser_keys_enabled(), true);
  EXPECT_EQ(title_bar().external_drop_allowed(), false);
  EXPECT_EQ(content().external_drop_allowed(), false);
  EXPECT_TRUE(title_bar().visible());
  EXPECT_TRUE(content().visible());
  EXPECT_EQ(calls_starting("view1\tNavigate\t").front(), "view1\tNavigate\thttp://tovra.localhost/titlebar.html");
  EXPECT_EQ(calls_starting("view2\tNavigate\t").front(), "view2\tNavigate\thttp://tovra.localhost/index.html");
  for (fake::View* v : fake::views())
    EXPECT_EQ(v->resource_filters(), std::vector<std::string>{"http://tovra.localhost/*"}) << v->name();
}

TEST(Wv2Views, BridgeScriptInTheContentViewsTopLevelDocumentOnly) {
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
  auto* window = program->window("main");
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
    layout_views(scaled, *program->webview("titlebar"), *program->webview("main"));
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
  const std::size_t told = calls_starting("view1\tNotifyParentWindowPositionChanged").size() +
                           calls_starting("view2\tNotifyParentWindowPositionChanged").size();
  auto from = window->outer_position();
  ASSERT_TRUE(from.ok());
  const PhysicalPosition to{from->x == 60 ? 100 : 60, from->y == 50 ? 90 : 50};
  ASSERT_TRUE(window->set_position(to).ok());
  EXPECT_TRUE(eventually([&] {
    return calls_starting("view1\tNotifyParentWindowPositionChanged").size() +
               calls_starting("view2\tNotifyParentWindowPositionChanged").size() >=
           told + 2;
  }));
  EXPECT_TRUE(same(title_bar().bounds(), rect(0, 0, static_cast<LONG>(target.width), 32)));
}

TEST(Wv2Navigation, AnotherSiteIsCancelledAndGoesToTheBrowser) {
  opener->opened.clear();
  EXPECT_FALSE(content().start_navigation("https://elsewhere.example/page?x=1"));
  EXPECT_EQ(opener->opened, std::vector<std::string>{"https://elsewhere.example/page?x=1"});
  // http on the local page host's name, but another port: another site.
  EXPECT_FALSE(content().start_navigation("http://tovra.localhost:8080/index.html"));
  // The web app and the local pages stay.
  EXPECT_TRUE(content().start_navigation(web("/inicio")));
  EXPECT_TRUE(content().start_navigation("http://tovra.localhost/index.html"));
  EXPECT_EQ(opener->opened.size(), 2u);
}

TEST(Wv2Navigation, TheSignInHostStartsTheDesktopSignIn) {
  opener->opened.clear();
  (void)program->state<signin::PendingLogin>().take();
  EXPECT_FALSE(content().start_navigation("https://accounts.google.com/o/oauth2/v2/auth?client_id=x"));
  ASSERT_EQ(opener->opened.size(), 1u);
  EXPECT_EQ(opener->opened[0].rfind(web("/desktop/login?challenge="), 0), 0u) << opener->opened[0];
  EXPECT_TRUE(program->state<signin::PendingLogin>().take().has_value());
}

TEST(Wv2Navigation, NewWindowsAreHandledWithoutAWindowAndGoToTheBrowser) {
  opener->opened.clear();
  EXPECT_TRUE(content().request_new_window("https://elsewhere.example/popup"));
  EXPECT_EQ(opener->opened, std::vector<std::string>{"https://elsewhere.example/popup"});
}

TEST(Wv2PageLoads, NetworkStatusesOnAWebAppPageLeadToTheConnectionPage) {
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
    const std::size_t before = calls_starting("view2\tNavigate\t").size();
    content().fail_navigation(page, c.status);
    fake::settle();
    auto navigations = calls_starting("view2\tNavigate\t");
    if (c.falls_back) {
      ASSERT_EQ(navigations.size(), before + 1) << c.status;
      EXPECT_EQ(navigations.back(), "view2\tNavigate\t" + fallback) << c.status;
      EXPECT_EQ(content().source(), fallback) << c.status;
    } else {
      EXPECT_EQ(navigations.size(), before) << c.status;
      EXPECT_EQ(content().source(), page) << c.status;
    }
  }
  // Another site failing, or a local page: left alone.
  const std::size_t before = calls_starting("view2\tNavigate\t").size();
  content().fail_navigation("http://tovra.localhost/index.html", COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT);
  fake::settle();
  EXPECT_EQ(calls_starting("view2\tNavigate\t").size(), before);
}

TEST(Wv2LocalPages, TheStoredPageWithItsHeaders) {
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

TEST(Wv2Requests, DownloadsOnlyFromTheWebAppsTopLevelNavigationUnderAFreeName) {
  const fs::path folder = testing::make_temp_dir("wv2-downloads-");
  std::ofstream(folder / "informe.csv") << "already here";
  const std::string proposed = (folder / "informe.csv").string();

  // A link of the web app's page, answered with a file: saved, beside the
  // file of that name.
  ASSERT_TRUE(content().begin_navigation(web("/exportar/informe.csv"), web("/informes")));
  auto saved = content().start_download(web("/exportar/informe.csv"), proposed);
  EXPECT_FALSE(saved.cancelled);
  EXPECT_EQ(saved.result_path, (folder / "informe (1).csv").string());
  content().fail_navigation(web("/exportar/informe.csv"), COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED);

  // The same navigation started by another site's document (a frame that
  // navigated the top), or with no Referer at all: refused.
  for (const std::string& referrer : {std::string("https://ads.example/"), std::string()}) {
    ASSERT_TRUE(content().begin_navigation(web("/exportar/informe.csv"), referrer));
    EXPECT_TRUE(content().start_download(web("/exportar/informe.csv"), proposed).cancelled) << referrer;
    content().fail_navigation(web("/exportar/informe.csv"), COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED);
  }

  // Not the answer to the top-level navigation (a frame's, a script's): refused.
  EXPECT_TRUE(content().start_download(web("/exportar/otro.csv"), proposed).cancelled);
  // Another site's file, even at the top level: refused.
  ASSERT_FALSE(content().begin_navigation("https://elsewhere.example/file.zip"));
  EXPECT_TRUE(content().start_download("https://elsewhere.example/file.zip", proposed).cancelled);
  // The title bar saves nothing.
  EXPECT_TRUE(title_bar().start_download("http://tovra.localhost/titlebar.html", proposed).cancelled);
}

TEST(Wv2Requests, PermissionsAreRefusedCredentialsOnlyForTheWebApp) {
  EXPECT_EQ(content().request_permission(web("/"), COREWEBVIEW2_PERMISSION_KIND_CAMERA),
            COREWEBVIEW2_PERMISSION_STATE_DENY);
  EXPECT_EQ(title_bar().request_permission("http://tovra.localhost/titlebar.html",
                                           COREWEBVIEW2_PERMISSION_KIND_NOTIFICATIONS),
            COREWEBVIEW2_PERMISSION_STATE_DENY);
  EXPECT_FALSE(content().request_basic_authentication(web("/privado")));
  EXPECT_TRUE(content().request_basic_authentication("https://elsewhere.example/privado"));
  EXPECT_TRUE(title_bar().request_basic_authentication(web("/privado")));
}

TEST(Wv2Navigation, ASecretAddressIsLoadedWithoutCachingAndTheCacheCleared) {
  auto session = url::Url::parse(web("/api/desktop/session?code=c&verifier=v"));
  ASSERT_TRUE(session.ok());
  const std::size_t clears = calls_starting("view2\tClearBrowsingData\t").size();
  ASSERT_TRUE(program->webview("main")->navigate(*session, AddressSecrecy::secret).ok());
  fake::settle();
  auto requests = calls_starting("view2\tNavigateWithWebResourceRequest\t");
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.back(), "view2\tNavigateWithWebResourceRequest\t" + session->href() + "\tCache-Control: no-store");
  auto cleared = calls_starting("view2\tClearBrowsingData\t");
  ASSERT_GT(cleared.size(), clears);
  EXPECT_EQ(cleared.back(), "view2\tClearBrowsingData\t256");  // the disk cache
  // Once more as the next page starts, and then no more.
  EXPECT_TRUE(content().start_navigation(web("/inicio")));
  EXPECT_EQ(calls_starting("view2\tClearBrowsingData\t").size(), cleared.size() + 1);
  EXPECT_TRUE(content().start_navigation(web("/otra")));
  EXPECT_EQ(calls_starting("view2\tClearBrowsingData\t").size(), cleared.size() + 1);
}

// The scripts that the content view's documents ran, from document `first` on.
std::vector<fake::ScriptRun> runs_since(int first) {
  std::vector<fake::ScriptRun> found;
  for (const auto& run : content().scripts_run())
    if (run.document >= first) found.push_back(run);
  return found;
}

// Minimizes or restores the window. Under Wine the window manager may
// drop a request that comes while it still handles the one before: the
// request is made again every two seconds until the window is as wanted.
bool minimized(bool wanted) {
  ULONGLONG asked = 0;
  return eventually([&] {
    if ((IsIconic(main_window()) != FALSE) == wanted) return true;
    if (GetTickCount64() - asked > 2000) {
      ShowWindow(main_window(), wanted ? SW_MINIMIZE : SW_RESTORE);
      asked = GetTickCount64();
    }
    return false;
  });
}

bool holds(const fake::ScriptRun& run) { return run.script.find("animation-play-state: paused") != std::string::npos; }
bool lets_go(const fake::ScriptRun& run) { return run.script.find(".remove()") != std::string::npos; }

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

  ASSERT_TRUE(minimized(true));
  ASSERT_TRUE(eventually([&] { return runs_since(page).size() == 1; }));
  EXPECT_TRUE(holds(runs_since(page)[0]));
  EXPECT_EQ(runs_since(page)[0].document, page);
  EXPECT_EQ(runs_since(page)[0].address, connection);
  EXPECT_FALSE(content().page_throttled());
  EXPECT_TRUE(title_bar().scripts_run().empty());  // a still strip: nothing to hold

  ASSERT_TRUE(minimized(false));
  ASSERT_TRUE(eventually([&] { return runs_since(page).size() == 2; }));
  EXPECT_TRUE(lets_go(runs_since(page)[1]));
  EXPECT_EQ(runs_since(page)[1].document, page);

  // Minimized while the web app's page is on its way: a script run now
  // would land in that page, so none is; nor once it has loaded.
  ASSERT_TRUE(content().begin_navigation(web("/inicio")));
  ASSERT_TRUE(minimized(true));
  ASSERT_TRUE(content().start_navigation(web("/inicio")));
  const int web_app = content().document();
  fake::settle();
  EXPECT_TRUE(runs_since(page + 1).empty());
  EXPECT_FALSE(content().page_throttled());

  // Back on the connection page while still minimized: told once it has loaded.
  ASSERT_TRUE(content().start_navigation(connection));
  ASSERT_TRUE(eventually([&] { return runs_since(web_app + 1).size() == 1; }));
  EXPECT_TRUE(holds(runs_since(web_app + 1)[0]));
  EXPECT_EQ(runs_since(web_app + 1)[0].document, content().document());
  ASSERT_TRUE(minimized(false));
  ASSERT_TRUE(eventually([&] { return runs_since(web_app + 1).size() == 2; }));
  EXPECT_TRUE(lets_go(runs_since(web_app + 1)[1]));
}

}  // namespace
}  // namespace tovra::shell::wv2

int main(int argc, char** argv) {
  using namespace tovra;
  ::testing::InitGoogleTest(&argc, argv);
  // As the program's manifest and start do.
  SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
  tovra::testing::use_fresh_config_home();
  shell::wv2::use_engine(&shell::wv2::fake::create_environment);

  auto startup = build_startup();
  if (!startup) return 2;
  shell::AppParts parts = make_app_builder(*startup).take();
  // Without the single-instance guard (another program of the tests may
  // run), with the recording opener.
  parts.services.erase(parts.services.begin());
  for (auto& service : parts.services)
    if (dynamic_cast<shell::Opener*>(service.get())) {
      auto recording = std::make_unique<shell::wv2::RecordingOpener>();
      shell::wv2::opener = recording.get();
      service = std::move(recording);
    }
  int result = 1;
  parts.setup = [program_setup = std::move(parts.setup), &result](shell::App& app) -> Status {
    if (auto status = program_setup(app); !status) return status;
    shell::wv2::program = &app;
    shell::wv2::fake::settle();
    result = RUN_ALL_TESTS();
    if (auto* window = app.window("main")) (void)window->close();
    return {};
  };
  shell::win32::Win32ShellApp app(std::move(parts), app_identity(startup->config), {{"wv2_backend_tests"}, ""});
  auto status = app.run();
  if (!status) {
    std::fprintf(stderr, "%s\n", status.error().c_str());
    return 1;
  }
  return result;
}

// The engine's contract as the program meets it, on the fake engine under
// Wine and on the installed runtime on Windows (wv2_test_program.h): the
// thread the engine runs on, the scripts of the first documents, the views'
// settings, the window's edges over the engine's child windows, the focus
// when the window is activated again, and the end of the browser process.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <objbase.h>
#include <shobjidl.h>
#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>

#include "fake_webview2.h"
#include "pointer_drag.h"
#include "wv2_test_program.h"

namespace tovra::shell::wv2 {
namespace {

using ::testing::HasSubstr;
using harness::core;
using harness::eventually;
using harness::main_window;
using harness::program;
using harness::real_engine;
using harness::web;

fake::View& fake_view(const char* label) { return *dynamic_cast<fake::View*>(core(label)); }

std::string source_of(ICoreWebView2* view) {
  LPWSTR source = nullptr;
  return view != nullptr && SUCCEEDED(view->get_Source(&source)) ? take_string(source) : std::string();
}

// The JSON of a script's result in the view's current document (real engine).
std::string run_script(ICoreWebView2* view, const wchar_t* script) {
  auto result = std::make_shared<std::string>();
  auto done = std::make_shared<bool>(false);
  if (view == nullptr ||
      FAILED(view->ExecuteScript(script, handler<ICoreWebView2ExecuteScriptCompletedHandler>(
                                             [result, done](HRESULT status, LPCWSTR json) {
                                               *result = SUCCEEDED(status) && json ? win32::utf8(json) : "failed";
                                               *done = true;
                                               return S_OK;
                                             })
                                             .Get())))
    return "not run";
  (void)eventually([done] { return *done; });
  return *result;
}

// The first page of each view has loaded, with the view's scripts in force.
void expect_first_pages_with_their_scripts() {
  if (real_engine()) {
    ASSERT_TRUE(eventually([] {
      return source_of(core("titlebar")) == "http://tovra.localhost/titlebar.html" &&
             source_of(core("main")).rfind("http://tovra.localhost/index.html", 0) == 0;
    })) << source_of(core("titlebar")) << " " << source_of(core("main"));
    EXPECT_EQ(run_script(core("titlebar"), L"typeof window.__TOVRA_IPC__"), "\"object\"");
    EXPECT_EQ(run_script(core("main"), L"typeof window.__TOVRA_DESKTOP__"), "\"object\"");
    return;
  }
  struct Case {
    const char* label;
    const char* first_page;
    const char* script_mark;
  };
  for (Case c : {Case{"titlebar", "http://tovra.localhost/titlebar.html", "__TOVRA_IPC__"},
                 Case{"main", "http://tovra.localhost/index.html", "__TOVRA_DESKTOP__"}}) {
    ASSERT_TRUE(eventually([&] { return !fake_view(c.label).documents().empty(); })) << c.label;
    const fake::Document first = fake_view(c.label).documents().front();
    EXPECT_EQ(first.uri.rfind(c.first_page, 0), 0u) << c.label << ": " << first.uri;
    std::string scripts;
    for (const auto& script : first.scripts) scripts += script;
    EXPECT_THAT(scripts, HasSubstr(c.script_mark)) << c.label << ": its first document ran without its scripts";
  }
}

// Made so before the setup step: the engine needs it, and nothing else is
// to be counted on for it (under Wine a monitor query makes the thread an
// apartment by the way; Windows does not).
TEST(Wv2Engine, RunsOnASingleThreadedApartmentWithTheProgramsIdentity) {
  const harness::Apartment at_setup = harness::apartment_at_setup();
  ASSERT_EQ(at_setup.known, S_OK) << "the thread was no COM apartment when the setup began";
  EXPECT_TRUE(at_setup.type == APTTYPE_MAINSTA || at_setup.type == APTTYPE_STA) << at_setup.type;
  PWSTR identity = nullptr;
  const HRESULT read = GetCurrentProcessExplicitAppUserModelID(&identity);
  if (read == E_NOTIMPL) {
    // Wine keeps no application identity for a process.
    std::printf("NOT CHECKED: this system cannot tell the process's application identity\n");
  } else {
    ASSERT_EQ(read, S_OK);
    EXPECT_EQ(win32::utf8(identity), "com.tovra.desktop");
    CoTaskMemFree(identity);
  }
  EXPECT_NE(core("titlebar"), nullptr);
  EXPECT_NE(core("main"), nullptr);
}

TEST(Wv2Engine, TheFirstDocumentsOfBothViewsHaveTheirScripts) { expect_first_pages_with_their_scripts(); }

TEST(Wv2Engine, TheTitleBarHasNoContextMenuZoomKeysOrStatusBar) {
  struct Case {
    const char* label;
    BOOL menu, zoom, keys;
  };
  for (Case c : {Case{"titlebar", FALSE, FALSE, FALSE}, Case{"main", TRUE, TRUE, TRUE}}) {
    ComPtr<ICoreWebView2Settings> settings;
    ASSERT_EQ(core(c.label)->get_Settings(&settings), S_OK);
    BOOL menu = -1, zoom = -1, status_bar = -1, keys = -1;
    settings->get_AreDefaultContextMenusEnabled(&menu);
    settings->get_IsZoomControlEnabled(&zoom);
    settings->get_IsStatusBarEnabled(&status_bar);
    ComPtr<ICoreWebView2Settings3> settings3;
    ASSERT_EQ(settings.As(&settings3), S_OK);
    settings3->get_AreBrowserAcceleratorKeysEnabled(&keys);
    EXPECT_EQ(menu, c.menu) << c.label;
    EXPECT_EQ(zoom, c.zoom) << c.label;
    EXPECT_EQ(keys, c.keys) << c.label;
    EXPECT_EQ(status_bar, FALSE) << c.label;
  }
}

// The engine's child windows cover the whole client area, the title-bar
// view across the top and the content view below: each edge and corner is
// over one of them.
TEST(Wv2Engine, PressesAtEveryEdgeResizeTheWindowOverTheViews) {
  Window* window = program().window("main");
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(window->unmaximize().ok());
  const RECT start{300, 200, 1400, 900};
  auto place = [&] {
    (void)window->set_size({static_cast<std::uint32_t>(start.right - start.left),
                            static_cast<std::uint32_t>(start.bottom - start.top)});
    (void)window->set_position({start.left, start.top});
    return eventually([&] {
      RECT now;
      GetWindowRect(main_window(), &now);
      return EqualRect(&now, &start) != FALSE;
    });
  };
  struct Case {
    const char* edge;
    POINT press;  // relative to the window's corners below
    int dx, dy;
    RECT change;  // how each side moves
  };
  const LONG mid_x = (start.left + start.right) / 2, mid_y = (start.top + start.bottom) / 2;
  const int d = 40;
  for (Case c : {Case{"left", {start.left + 1, mid_y}, -d, 0, {-d, 0, 0, 0}},
                 Case{"right", {start.right - 2, mid_y}, d, 0, {0, 0, d, 0}},
                 Case{"top", {mid_x, start.top + 1}, 0, -d, {0, -d, 0, 0}},
                 Case{"bottom", {mid_x, start.bottom - 2}, 0, d, {0, 0, 0, d}},
                 // Two corners, over the title bar and over the content (the
                 // others' answers are in the frame's own cases).
                 Case{"top left", {start.left + 1, start.top + 1}, -d, -d, {-d, -d, 0, 0}},
                 Case{"bottom right", {start.right - 2, start.bottom - 2}, d, d, {0, 0, d, d}}}) {
    ASSERT_TRUE(place()) << c.edge << ": the window did not take its place";
    const RECT expected{start.left + c.change.left, start.top + c.change.top, start.right + c.change.right,
                        start.bottom + c.change.bottom};
    auto status = win32::harness::drag(c.press, POINT{c.press.x + c.dx, c.press.y + c.dy});
    ASSERT_TRUE(status.ok()) << status.error();
    RECT now{};
    EXPECT_TRUE(eventually([&] {
      GetWindowRect(main_window(), &now);
      return EqualRect(&now, &expected) != FALSE;
    })) << c.edge << ": " << now.left << "," << now.top << "," << now.right << "," << now.bottom << " instead of "
        << expected.left << "," << expected.top << "," << expected.right << "," << expected.bottom;
  }
}

// The window manager may drop an activation asked for while it is still
// busy with another window, so the request is repeated until it holds.
bool bring_to_front(HWND window) {
  ULONGLONG next_request = 0;
  return eventually([&] {
    if (GetForegroundWindow() == window) return true;
    if (GetTickCount64() >= next_request) {
      SetForegroundWindow(window);
      next_request = GetTickCount64() + 1000;
    }
    return false;
  });
}

TEST(Wv2Engine, TheContentViewHasTheFocusWhenTheWindowIsActivatedAgain) {
  auto content_has_focus = [] {
    if (real_engine()) return run_script(core("main"), L"document.hasFocus()") == "true";
    return GetFocus() != nullptr && GetFocus() == fake_view("main").host();
  };
  HWND other = CreateWindowExW(0, L"STATIC", L"another window", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 400, 300,
                               nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(other, nullptr);
  ASSERT_TRUE(bring_to_front(other));
  ASSERT_FALSE(content_has_focus());
  ASSERT_TRUE(bring_to_front(main_window()));
  EXPECT_TRUE(eventually(content_has_focus));
  DestroyWindow(other);
}

// Last of the cases on the engine: the views it leaves are new ones.
TEST(Wv2Engine, TheEndOfTheBrowserProcessBringsBothViewsBack) {
  ICoreWebView2* old_bar = core("titlebar");
  ICoreWebView2* old_content = core("main");
  ASSERT_NE(old_bar, nullptr);
  ASSERT_NE(old_content, nullptr);
  const std::string page = web("/tablero?vista=2");
  if (real_engine()) {
    UINT32 browser = 0;
    ASSERT_EQ(old_content->get_BrowserProcessId(&browser), S_OK);
    HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, browser);
    ASSERT_NE(process, nullptr);
    TerminateProcess(process, 1);
    CloseHandle(process);
  } else {
    ASSERT_TRUE(fake_view("main").start_navigation(page));
    fake::end_browser_process();
  }
  ASSERT_TRUE(eventually([&] {
    return core("titlebar") != nullptr && core("main") != nullptr && core("titlebar") != old_bar &&
           core("main") != old_content;
  }));
  expect_first_pages_with_their_scripts();
  if (!real_engine()) {
    // The content view opens the connection page with the page it showed to
    // come back to, in the bounds the layout gave the view before.
    EXPECT_EQ(fake_view("main").documents().front().uri,
              "http://tovra.localhost/index.html?volver=" + url::form_urlencode(page));
    RECT bar = fake_view("titlebar").bounds(), old_bounds = dynamic_cast<fake::View*>(old_bar)->bounds();
    EXPECT_TRUE(EqualRect(&bar, &old_bounds));
    EXPECT_TRUE(dynamic_cast<fake::View*>(old_content)->closed());
  }
  // The program's handle on the view reaches the new one.
  auto next = url::Url::parse("http://tovra.localhost/index.html?otra=1");
  ASSERT_TRUE(next.ok());
  ASSERT_TRUE(program().webview("main")->navigate(*next).ok());
  EXPECT_TRUE(eventually([] { return source_of(core("main")) == "http://tovra.localhost/index.html?otra=1"; }));
}

}  // namespace
}  // namespace tovra::shell::wv2

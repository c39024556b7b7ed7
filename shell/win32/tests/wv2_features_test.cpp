// What the web app's page gets beyond what every page has, against the fake
// engine: permission requests by origin and frame, the user's answer in the
// native dialog (found and pressed as a person would, through its window),
// nothing saved in the engine's profile, and full screen and back.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "fake_webview2.h"
#include "win32.desktop_notice.h"
#include "win32.permission_dialog.h"
#include "win32.text.h"
#include "wv2_test_program.h"

namespace tovra::shell::wv2 {
namespace {

using harness::eventually;
using harness::main_window;
using harness::program;
using harness::web;

fake::View& view_of(const char* label) { return *dynamic_cast<fake::View*>(harness::core(label)); }

// This thread's top-level window of `window_class` (a shown one, unless
// `hidden_too`), if there is one.
HWND thread_window(const wchar_t* window_class, bool hidden_too = false) {
  struct Search {
    const wchar_t* window_class;
    bool hidden_too;
    HWND found = nullptr;
  } search{window_class, hidden_too};
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND hwnd, LPARAM data) {
        auto* wanted = reinterpret_cast<Search*>(data);
        wchar_t name[64] = {};
        GetClassNameW(hwnd, name, 64);
        if (std::wstring(name) != wanted->window_class || !(wanted->hidden_too || IsWindowVisible(hwnd))) return TRUE;
        wanted->found = hwnd;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND open_dialog() { return thread_window(win32::kPermissionDialogClass); }

// The main window maximized as the system keeps it: past the monitor's work
// area by its frame on every side (the window manager may first place it
// without).
bool maximized_with_frame() {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromWindow(main_window(), MONITOR_DEFAULTTONEAREST), &monitor);
  RECT outer{};
  GetWindowRect(main_window(), &outer);
  const RECT& work = monitor.rcWork;
  return IsZoomed(main_window()) && outer.left < work.left && outer.top < work.top && outer.right > work.right &&
         outer.bottom > work.bottom;
}

std::string text(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + " to " + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

std::size_t count_calls(const std::string& line) {
  std::size_t count = 0;
  for (const auto& call : fake::calls()) count += call == line;
  return count;
}

// A query's answer, or `otherwise` when it failed.
bool answer_of(const Result<bool>& asked, bool otherwise) { return asked ? *asked : otherwise; }

std::string text_of(HWND hwnd) {
  wchar_t text[256] = {};
  GetWindowTextW(hwnd, text, 256);
  return win32::utf8(text);
}

TEST(Wv2Features, OnlyTheWebAppsTopLevelPageGetsNotificationsAndTheClipboardAndNothingIsSaved) {
  TOVRA_FAKE_ENGINE_ONLY();
  fake::View& content = view_of("main");
  content.add_frame("chat");
  const auto allow = COREWEBVIEW2_PERMISSION_STATE_ALLOW, deny = COREWEBVIEW2_PERMISSION_STATE_DENY;
  struct Case {
    const char* view;
    std::string uri;
    COREWEBVIEW2_PERMISSION_KIND kind;
    COREWEBVIEW2_PERMISSION_STATE expected;
    std::string frame;
  };
  const std::vector<Case> cases = {
      {"main", web("/"), COREWEBVIEW2_PERMISSION_KIND_NOTIFICATIONS, allow, ""},
      {"main", web("/"), COREWEBVIEW2_PERMISSION_KIND_CLIPBOARD_READ, allow, ""},
      {"main", web("/"), COREWEBVIEW2_PERMISSION_KIND_GEOLOCATION, deny, ""},
      {"main", web("/"), COREWEBVIEW2_PERMISSION_KIND_MIDI_SYSTEM_EXCLUSIVE_MESSAGES, deny, ""},
      {"main", web("/"), COREWEBVIEW2_PERMISSION_KIND_LOCAL_FONTS, deny, ""},
      {"main", web("/"), COREWEBVIEW2_PERMISSION_KIND_UNKNOWN_PERMISSION, deny, ""},
      // Another site's top-level page: refused without a question.
      {"main", "https://elsewhere.example", COREWEBVIEW2_PERMISSION_KIND_NOTIFICATIONS, deny, ""},
      {"main", "https://elsewhere.example", COREWEBVIEW2_PERMISSION_KIND_CAMERA, deny, ""},
      // A frame, even of the web app's own origin (which the engine's
      // arguments alone cannot tell from the top-level page).
      {"main", web("/"), COREWEBVIEW2_PERMISSION_KIND_NOTIFICATIONS, deny, "chat"},
      {"main", web("/"), COREWEBVIEW2_PERMISSION_KIND_CAMERA, deny, "chat"},
      {"main", "https://ads.example", COREWEBVIEW2_PERMISSION_KIND_CLIPBOARD_READ, deny, "chat"},
      // The title bar gets nothing.
      {"titlebar", "http://tovra.localhost", COREWEBVIEW2_PERMISSION_KIND_NOTIFICATIONS, deny, ""},
      {"titlebar", web("/"), COREWEBVIEW2_PERMISSION_KIND_CAMERA, deny, ""},
  };
  // Twice: a decision saved in the profile would answer the second time
  // without the program (and a frame's refusal the top-level page's requests).
  for (int round = 0; round < 2; ++round)
    for (const Case& c : cases) {
      const std::string what = std::string(c.view) + " " + c.uri + " kind " + std::to_string(c.kind) +
                               (c.frame.empty() ? "" : " in frame " + c.frame);
      auto outcome = view_of(c.view).request_permission(c.uri, c.kind, c.frame);
      EXPECT_FALSE(outcome->from_profile) << what;
      EXPECT_FALSE(outcome->deferred) << what;
      EXPECT_EQ(outcome->state, c.expected) << what;
      EXPECT_FALSE(outcome->saves_in_profile) << what;
      // A frame's request stays with the frame's handlers.
      EXPECT_EQ(outcome->reached_view, c.frame.empty()) << what;
      EXPECT_EQ(open_dialog(), nullptr) << what;
    }
}

TEST(Wv2Features, CameraAndMicrophoneAreTheUsersToGiveOncePerRequest) {
  TOVRA_FAKE_ENGINE_ONLY();
  fake::View& content = view_of("main");
  struct Case {
    COREWEBVIEW2_PERMISSION_KIND kind;
    const char* question;
  };
  for (const Case& c : {Case{COREWEBVIEW2_PERMISSION_KIND_CAMERA, "Tovra quiere usar tu cámara"},
                        Case{COREWEBVIEW2_PERMISSION_KIND_MICROPHONE, "Tovra quiere usar tu micrófono"}}) {
    // Allowed, refused, closed: each request asks again.
    for (const char* answer : {"allow", "deny", "close"}) {
      auto outcome = content.request_permission(web("/sala"), c.kind);
      EXPECT_TRUE(outcome->reached_view);
      EXPECT_TRUE(outcome->deferred) << "the engine would have decided before the user answered";
      HWND dialog = nullptr;
      ASSERT_TRUE(eventually([&] { return (dialog = open_dialog()) != nullptr; })) << c.question << " " << answer;
      EXPECT_FALSE(outcome->decided());
      EXPECT_EQ(text_of(dialog), c.question);
      HWND allow = GetDlgItem(dialog, win32::kAllowButton), deny = GetDlgItem(dialog, IDCANCEL);
      EXPECT_EQ(text_of(allow), "Permitir");
      EXPECT_EQ(text_of(deny), "No permitir");
      EXPECT_EQ(GetWindow(dialog, GW_OWNER), main_window());
      if (std::string(answer) == "allow")
        SendMessageW(allow, BM_CLICK, 0, 0);
      else if (std::string(answer) == "deny")
        SendMessageW(deny, BM_CLICK, 0, 0);
      else
        SendMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
      ASSERT_TRUE(eventually([&] { return outcome->decided() && open_dialog() == nullptr; })) << answer;
      EXPECT_EQ(outcome->state, std::string(answer) == "allow" ? COREWEBVIEW2_PERMISSION_STATE_ALLOW
                                                                : COREWEBVIEW2_PERMISSION_STATE_DENY)
          << c.question << " " << answer;
      EXPECT_FALSE(outcome->saves_in_profile);
    }
  }
}

TEST(Wv2Features, ScreenSharingIsTheWebAppsToAskAndTheUsersToGive) {
  TOVRA_FAKE_ENGINE_ONLY();
  fake::View& content = view_of("main");
  content.add_frame("pizarra");
  // A frame (even of the web app's origin) and another site: cancelled
  // before the engine's screen picker, without a question.
  for (auto [uri, frame] : {std::pair<std::string, std::string>{web("/"), "pizarra"},
                            std::pair<std::string, std::string>{"https://elsewhere.example/", ""}}) {
    auto outcome = content.start_screen_capture(uri, frame);
    EXPECT_TRUE(outcome->decided()) << uri;
    EXPECT_TRUE(outcome->cancelled) << uri;
    EXPECT_EQ(outcome->reached_view, frame.empty()) << uri;
    EXPECT_EQ(open_dialog(), nullptr) << uri;
  }
  // The web app's page: the user's answer first, then the engine's picker.
  for (bool allow : {true, false}) {
    auto outcome = content.start_screen_capture(web("/sala"));
    HWND dialog = nullptr;
    ASSERT_TRUE(eventually([&] { return (dialog = open_dialog()) != nullptr; }));
    EXPECT_FALSE(outcome->decided());
    EXPECT_EQ(text_of(dialog), "Tovra quiere compartir tu pantalla");
    SendMessageW(GetDlgItem(dialog, allow ? win32::kAllowButton : IDCANCEL), BM_CLICK, 0, 0);
    ASSERT_TRUE(eventually([&] { return outcome->decided(); }));
    EXPECT_EQ(outcome->cancelled, !allow);
  }
}

TEST(Wv2Features, TheWebAppsNotificationsAreTheDesktopsAndAPressBringsItsPageBack) {
  TOVRA_FAKE_ENGINE_ONLY();
  fake::View& content = view_of("main");
  Window& window = *program().window("main");
  // Another site's: kept from the engine's own interface, and never shown.
  auto refused = content.show_notification("https://elsewhere.example", "Anuncio", "Gana un premio");
  EXPECT_TRUE(refused->handled);
  EXPECT_EQ(refused->shown, 0);

  ASSERT_TRUE(window.minimize());
  ASSERT_TRUE(eventually([&] { return answer_of(window.is_minimized(), false); }));
  auto first = content.show_notification(web(""), "Nuevo mensaje", "Ana: hola");
  EXPECT_TRUE(first->handled);
  EXPECT_EQ(first->shown, 1);
  HWND notices = thread_window(win32::kNoticeWindowClass, true);
  ASSERT_NE(notices, nullptr);

  // A press: the window comes back with the content view focused, then the
  // page hears of the click.
  const std::string focus_call = content.name() + "\tMoveFocus\t" + std::to_string(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
  const std::size_t focused_before = count_calls(focus_call);
  SendMessageW(notices, win32::kNoticeMessage, 0, MAKELPARAM(NIN_BALLOONUSERCLICK, 1));
  EXPECT_EQ(first->clicked, 1);
  EXPECT_GT(count_calls(focus_call), focused_before);
  EXPECT_TRUE(eventually([&] { return !answer_of(window.is_minimized(), true); }));

  // The next takes its place (the page hears the first one closed); one the
  // page closes is withdrawn and hears no more presses.
  auto second = content.show_notification(web(""), "Nuevo mensaje", "Luis: ¿vienes?");
  EXPECT_EQ(first->closed, 1);
  EXPECT_EQ(second->shown, 1);
  content.close_notification();
  SendMessageW(notices, win32::kNoticeMessage, 0, MAKELPARAM(NIN_BALLOONUSERCLICK, 1));
  EXPECT_EQ(second->clicked, 0);
  EXPECT_EQ(first->clicked, 1);
}

TEST(Wv2Features, FullScreenCoversTheMonitorWithTheContentAndComesBackAsItWas) {
  TOVRA_FAKE_ENGINE_ONLY();
  Window& window = *program().window("main");
  fake::View& content = view_of("main");
  fake::View& title_bar = view_of("titlebar");
  for (bool maximized : {false, true}) {
    if (maximized) {
      ASSERT_TRUE(window.maximize());
      ASSERT_TRUE(eventually(maximized_with_frame));
    } else {
      ASSERT_TRUE(window.set_size({1000, 700}));
      ASSERT_TRUE(window.set_position({60, 50}));
      ASSERT_TRUE(eventually([&] {
        auto size = window.inner_size();
        auto place = window.outer_position();
        return size && place && size->width == 1000 && size->height == 700 && place->x == 60 && place->y == 50;
      }));
    }
    fake::settle();
    RECT before{}, monitor_area{};
    GetWindowRect(main_window(), &before);
    const RECT content_before = content.bounds(), bar_before = title_bar.bounds();

    content.set_full_screen_element(true);
    ASSERT_TRUE(eventually([&] { return answer_of(window.is_fullscreen(), false); }));
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(main_window(), MONITOR_DEFAULTTONEAREST), &monitor);
    monitor_area = monitor.rcMonitor;
    RECT now{};
    EXPECT_TRUE(eventually([&] {
      GetWindowRect(main_window(), &now);
      return EqualRect(&now, &monitor_area) != FALSE;
    }));
    const RECT whole{0, 0, monitor_area.right - monitor_area.left, monitor_area.bottom - monitor_area.top};
    EXPECT_TRUE(eventually([&] {
      RECT content_now = content.bounds();
      return EqualRect(&content_now, &whole) && title_bar.bounds().bottom == title_bar.bounds().top;
    }));

    // Escape, or the page's own exit.
    content.set_full_screen_element(false);
    ASSERT_TRUE(eventually([&] { return !answer_of(window.is_fullscreen(), true); }));
    EXPECT_TRUE(eventually([&] {
      GetWindowRect(main_window(), &now);
      return answer_of(window.is_maximized(), !maximized) == maximized && EqualRect(&now, &before);
    })) << (maximized ? "maximized " : "restored ") << text(now) << " instead of " << text(before);
    EXPECT_TRUE(eventually([&] {
      RECT content_now = content.bounds(), bar_now = title_bar.bounds();
      return EqualRect(&content_now, &content_before) && EqualRect(&bar_now, &bar_before);
    }));
  }
  // Left as the other cases expect it, once the window manager has done so.
  ASSERT_TRUE(window.unmaximize());
  ASSERT_TRUE(eventually([&] { return !answer_of(window.is_maximized(), true); }));
}

}  // namespace
}  // namespace tovra::shell::wv2

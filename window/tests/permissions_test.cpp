// Label globs, the permission check over the program's table and over a
// table with denials and remote rules, and the commands behind the check.
#include "window/permissions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tovra/shell/fake.h"
#include "tovra/shell/local_pages.h"
#include "tovra/testing/local_page_origin.h"
#include "window/commands.h"
#include "window/label_pattern.h"

namespace tovra::window {
namespace {

TEST(LabelPattern, GlobCases) {
  struct Case {
    const char* pattern;
    const char* label;
    bool matches;
  };
  // For "t*t*r" against "titlebar", the first star takes "i", the second takes "leba", and the
  // final "r" ends both strings. A "]" placed first in a class is a member of it, a "-" just
  // before the closing bracket is literal, and "[ab" is never closed, so its "[" matches only
  // itself. "Titlebar" against "titlebar" fails because case counts.
  for (const auto& c : std::vector<Case>{
           {"titlebar", "titlebar", true},  {"titlebar", "Titlebar", false},
           {"titlebar", "titlebar2", false}, {"titlebar", "titleba", false},
           {"titlebar", "", false},          {"", "", true},
           {"*", "", true},                  {"*", "anything", true},
           {"title*", "titlebar", true},     {"*bar", "titlebar", true},
           {"*bar", "bars", false},          {"t*t*r", "titlebar", true},
           {"a*b*c", "aXbYbZc", true},       {"a*b*c", "aXbYbZ", false},
           {"**", "x", true},                {"?", "", false},
           {"?", "m", true},                 {"?ain", "main", true},
           {"ma??", "main", true},           {"ma??", "mai", false},
           {"[mt]ain", "main", true},        {"[mt]ain", "Main", false},
           {"[a-c]x", "bx", true},           {"[a-c]x", "dx", false},
           {"[!a-c]x", "dx", true},          {"[!a-c]x", "bx", false},
           {"[^m]ain", "main", false},       {"[^m]ain", "rain", true},
           {"[]]", "]", true},               {"[!]]", "a", true},
           {"[a-]", "-", true},              {"[ab", "[ab", true},
           {"[ab", "a", false},              {"view[0-9]", "view7", true},
           {"*[0-9]", "view", false},        {"Titlebar", "titlebar", false}})
    EXPECT_EQ(label_matches(c.pattern, c.label), c.matches) << c.pattern << " vs " << c.label;
}

// The origin macro has to be a string literal, since it is joined to the path at compile time.
const std::string kTitlebarPage = TOVRA_LOCAL_PAGE_ORIGIN "/titlebar.html";

// The window label is "main" in every request built here. The program's rules have no window
// patterns, so the label cannot earn a grant, and the view, page and frame decide.
shell::InvokeRequest call(std::string command, std::string view, std::string page,
                          bool main_frame = true) {
  return shell::InvokeRequest{std::move(command), "main", std::move(view), std::move(page), main_frame, "{}"};
}

// Crosses every caller with every command: the six must pass for exactly the callers marked
// allowed, and the other names must fail for all of them. A rule added to the program's table has
// to be reflected here.
TEST(ProgramTable, AllowsExactlyTheSixCommandsToTheLocalTitleBar) {
  const std::vector<std::string> six = {"minimize",     "toggle_maximize", "close",
                                        "is_maximized", "start_dragging",  "internal_toggle_maximize"};
  // Commands are looked up by exact name, so a change of case or a trailing space is enough to
  // miss. "maximize" is refused although toggle_maximize may maximize the window itself.
  const std::vector<std::string> others = {"maximize",  "unmaximize", "hide",       "show",
                                           "set_title", "set_size",   "open",       "",
                                           "MINIMIZE",  "minimize ",  "plugin:window|minimize"};
  struct Caller {
    std::string view;
    std::string page;
    bool main_frame;
    bool allowed;
  };
  // The second row shows that path and query do not matter, only the origin. The rows for other
  // labels keep a local page and fail on the view pattern, while the rows with foreign origins
  // keep the right label and fail on the page. The last address does not parse, so it is not
  // local, and the table has no remote rule that could cover it.
  const std::vector<Caller> callers = {
      {"titlebar", kTitlebarPage, true, true},
      {"titlebar", TOVRA_LOCAL_PAGE_ORIGIN "/index.html?volver=x", true, true},
      {"titlebar", kTitlebarPage, false, false},  // a child frame is never the local page
      {"main", kTitlebarPage, true, false},
      {"main", TOVRA_LOCAL_PAGE_ORIGIN "/index.html", true, false},
      {"main", "https://tovra.app/", true, false},
      {"Titlebar", kTitlebarPage, true, false},
      {"titlebar2", kTitlebarPage, true, false},
      {"titlebar", "https://tovra.app/", true, false},
      // http on the local page host: the local page origin on Windows only,
      // and there on its default port only.
      {"titlebar", "http://tovra.localhost/titlebar.html", true, shell::kLocalPageScheme == "http"},
      {"titlebar", "http://tovra.localhost:8080/titlebar.html", true, false},
      {"titlebar", TOVRA_LOCAL_PAGE_ORIGIN ".evil.example/titlebar.html", true, false},
      {"titlebar", "tovra-app://other/titlebar.html", true, false},
      {"titlebar", "not an address", true, false},
  };
  for (const auto& caller : callers) {
    for (const auto& command : six) {
      auto checked = check_permission(program_permission_table(),
                                      call(command, caller.view, caller.page, caller.main_frame));
      EXPECT_EQ(checked.ok(), caller.allowed) << command << " from " << caller.view << " " << caller.page;
      // The refusal has to name the command, so that the page can tell which call failed.
      if (!checked.ok()) {
        EXPECT_NE(checked.error().find(command), std::string::npos);
      }
    }
    // Every caller is tried, even the title bar on its local page. The frame argument is left at
    // its default, the main frame, so the command name alone is what fails for that caller.
    for (const auto& command : others)
      EXPECT_FALSE(check_permission(program_permission_table(), call(command, caller.view, caller.page)).ok())
          << command;
  }
}

TEST(HasGrants, OnlyViewsThatSomeRuleNames) {
  const auto& program = program_permission_table();
  EXPECT_TRUE(has_grants(program, "main", "titlebar"));
  // The pattern "titlebar" has no wildcard, so a different case, an extra character and an empty
  // label all miss.
  for (const char* view : {"main", "Titlebar", "titlebar2", ""}) EXPECT_FALSE(has_grants(program, "main", view)) << view;

  PermissionTable table;
  // This rule names windows and no views: "toolbox" fits "tool*", and the view label "any" is not
  // needed for a match.
  table.allowed["ping"] = {PermissionRule{"ping", {"tool*"}, {}, {"https://tovra.app/*"}}};
  table.denied["ping"] = {PermissionRule{"ping", {}, {"main"}, {}}};
  EXPECT_TRUE(has_grants(table, "toolbox", "any"));  // by its window, for remote pages
  EXPECT_FALSE(has_grants(table, "main", "main"));   // a denial grants nothing
  // With no rules there is nothing to loop over, and the answer is false.
  EXPECT_FALSE(has_grants(PermissionTable{}, "main", "titlebar"));
}

TEST(CheckPermission, DenialsWinAndRemoteRulesCoverRemotePagesOnly) {
  PermissionTable table;
  // The first grant covers remote pages in windows whose label starts with "main"; the second
  // covers local pages in views named "local" plus exactly one character.
  table.allowed["ping"] = {PermissionRule{"ping", {"main*"}, {}, {"https://tovra.app/*"}},
                           PermissionRule{"ping", {}, {"local?"}, {}}};
  // The denial carries a remote address too, so it applies to the view "blocked" only while that
  // view shows a matching remote page.
  table.denied["ping"] = {PermissionRule{"ping", {}, {"blocked"}, {"https://tovra.app/*"}}};

  // The frame is always the main one, so whether a call is local depends on its page alone.
  auto from = [](std::string window, std::string view, std::string page) {
    return shell::InvokeRequest{"ping", std::move(window), std::move(view), std::move(page), true, "{}"};
  };
  // Remote rule: the window pattern matches and the address pattern too.
  auto granted = check_permission(table, from("main", "any", "https://tovra.app/x"));
  // Stops the test here on a refusal, because the next line dereferences the result.
  ASSERT_TRUE(granted.ok());
  // Only the first grant fits: the page is not local, and "any" does not match "local?".
  EXPECT_EQ(granted->size(), 1u);
  // Each of these two calls breaks one half of the remote rule: first the address, then the window
  // label.
  EXPECT_FALSE(check_permission(table, from("main", "any", "https://evil.example/x")).ok());
  EXPECT_FALSE(check_permission(table, from("other", "any", "https://tovra.app/x")).ok());
  // A remote rule never covers a local page, and a local rule never a remote one.
  EXPECT_FALSE(check_permission(table, from("main", "any", kTitlebarPage)).ok());
  // The window "x" fits no rule, so the grant comes from the view label alone. The next call keeps
  // both labels and changes just the page, which is enough to be refused.
  EXPECT_TRUE(check_permission(table, from("x", "local1", kTitlebarPage)).ok());
  EXPECT_FALSE(check_permission(table, from("x", "local1", "https://tovra.app/x")).ok());
  // The denial matches: refused although a grant matches too.
  EXPECT_FALSE(check_permission(table, from("main", "blocked", "https://tovra.app/x")).ok());
  // The denial does not match a local page.
  EXPECT_TRUE(check_permission(table, from("main", "local1", kTitlebarPage)).ok());
}

// Runs commands through handle_command on a fake app, so both the permission check and the
// dispatch are exercised. Each test gets a fresh app with one window, "main", that holds the views
// "titlebar" and "main".
class Commands : public testing::Test {
 protected:
  Commands() {
    // EXPECT rather than ASSERT, because a fatal assertion returns from the function and cannot be
    // used in a constructor.
    EXPECT_TRUE(shell::fake::open_main_window(app_, {"titlebar", "main"}).ok());
    window_ = app_.fake_window("main");
    // Drops the calls recorded during set-up, so that the log compared in the tests holds only
    // what the commands caused.
    app_.clear_calls();
  }
  // The defaults describe the caller that the program's table grants; a test passes another view
  // or page to be refused.
  Result<std::string> invoke(std::string command, std::string view = "titlebar",
                             std::string page = kTitlebarPage) {
    return handle_command(app_, call(std::move(command), std::move(view), std::move(page)));
  }
  shell::fake::FakeWindow& window() { return *window_; }

  shell::fake::FakeApp app_{shell::AppBuilder{}};
  // Set in the constructor after the window has been opened; the fixture does not delete it.
  shell::fake::FakeWindow* window_ = nullptr;
};

TEST_F(Commands, SixCommandsActOnTheCallingViewsWindow) {
  // The window starts out not maximized, so the three toggles below maximize, restore and maximize
  // again. Both toggle names act on the same state, and the order of the steps matters to the log
  // compared at the end.
  EXPECT_EQ(*invoke("is_maximized"), "false");
  EXPECT_EQ(*invoke("toggle_maximize"), "null");
  EXPECT_EQ(*invoke("is_maximized"), "true");
  EXPECT_EQ(*invoke("internal_toggle_maximize"), "null");
  EXPECT_FALSE(window().maximized());
  EXPECT_EQ(*invoke("internal_toggle_maximize"), "null");
  EXPECT_TRUE(window().maximized());
  EXPECT_EQ(*invoke("start_dragging"), "null");
  EXPECT_EQ(*invoke("minimize"), "null");
  EXPECT_TRUE(window().minimized());
  EXPECT_EQ(*invoke("close"), "null");
  EXPECT_TRUE(window().closed());
  // Queries leave no entry: neither the is_maximized calls nor the state read inside each toggle
  // shows up, only the actions.
  EXPECT_EQ(app_.calls(), (std::vector<std::string>{"window main maximize", "window main unmaximize",
                                                    "window main maximize", "window main start_dragging",
                                                    "window main minimize", "window main close"}));
}

TEST_F(Commands, RefusedCallsDoNothingAndNameTheCommand) {
  // The first row fails on both label and page, the second on the label and the third on the page.
  // The last two come from the granted caller but name commands that have no entry in the table.
  for (const auto& [command, view, page] :
       std::vector<std::tuple<std::string, std::string, std::string>>{
           {"minimize", "main", "https://tovra.app/"},
           {"minimize", "main", TOVRA_LOCAL_PAGE_ORIGIN "/index.html"},
           {"close", "titlebar", "https://tovra.app/"},
           {"maximize", "titlebar", kTitlebarPage},
           {"open", "titlebar", kTitlebarPage}}) {
    auto result = invoke(command, view, page);
    ASSERT_FALSE(result.ok()) << command;
    EXPECT_EQ(result.error(), "the permission table does not allow the command " + command + " here");
  }
  // The check comes before the view is even looked up, so a refused call must leave no trace on
  // the window.
  EXPECT_TRUE(app_.calls().empty());
  EXPECT_FALSE(window().minimized());
}

TEST_F(Commands, WindowFailuresRejectTheCall) {
  // Breaks the state query that both commands depend on. The toggle reads the state before it
  // acts, so it has to fail as well instead of guessing a direction.
  app_.make_fail("window main is_maximized");
  auto toggled = invoke("toggle_maximize");
  ASSERT_FALSE(toggled.ok());
  EXPECT_FALSE(invoke("is_maximized").ok());
  app_.make_fail("window main minimize");
  // The window's own message reaches the caller unchanged through `done`.
  EXPECT_EQ(invoke("minimize").error(), "window main minimize failed");
}

}  // namespace
}  // namespace tovra::window

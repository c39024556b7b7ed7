// What a frame of a view's page may do, against the fake engine: load web
// pages and nothing else, never start a program registered for a scheme,
// and open the browser only from the top frame or the web app's own
// frames, after a click.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "wv2_test_program.h"

namespace tovra::shell::wv2 {
namespace {

using harness::calls_starting;
using harness::content;
using harness::launched;
using harness::launched_addresses;
using harness::title_bar;
using harness::web;

// The programs the engine started for schemes it does not load itself.
std::size_t programs_started() {
  return calls_starting(content().name() + "\tExternalProgramLaunched").size() +
         calls_starting(title_bar().name() + "\tExternalProgramLaunched").size();
}

TEST(Wv2Frames, AFrameLoadsWebPagesAndNothingElse) {
  TOVRA_FAKE_ENGINE_ONLY();
  ASSERT_TRUE(content().start_navigation(web("/inicio")));
  launched().clear();
  const std::size_t started = programs_started();
  const std::string ad = "https://ads.example/banner";
  struct Case {
    std::string target;
    bool loads;
  };
  for (const Case& c : {Case{"https://ads.example/next", true}, Case{"http://ads.example/plain", true},
                        Case{web("/widget"), true}, Case{"ms-help://registered/handler", false},
                        Case{"search-ms:query=informe", false}, Case{"mailto:ana@example.com", false},
                        Case{"tel:+34600000000", false}, Case{"file:///C:/Windows/notepad.exe", false},
                        Case{"data:text/html,<p>hola</p>", false}}) {
    EXPECT_EQ(content().navigate_frame(ad, c.target), c.loads) << c.target;
    // The same for a frame of the web app's own, and for the title bar's.
    EXPECT_EQ(content().navigate_frame(web("/widget"), c.target), c.loads) << c.target;
    EXPECT_EQ(title_bar().navigate_frame("http://tovra.localhost/titlebar.html", c.target), c.loads) << c.target;
  }
  fake::settle();
  EXPECT_EQ(programs_started(), started);
  // A frame's address never reaches the browser either.
  EXPECT_TRUE(launched().empty()) << launched_addresses().front();
}

TEST(Wv2Frames, NoProgramIsStartedForATopLevelAddressEither) {
  TOVRA_FAKE_ENGINE_ONLY();
  launched().clear();
  const std::size_t started = programs_started();
  // The title bar has no navigation policy: its page going elsewhere is
  // left to the engine, which would start the program registered.
  EXPECT_FALSE(title_bar().start_navigation("ms-settings:display"));
  // The content view's mail and phone links go through the program's
  // policy, to the system's handler, once; another program's scheme is
  // refused there.
  ASSERT_TRUE(content().start_navigation(web("/inicio")));
  EXPECT_FALSE(content().start_navigation("mailto:ana@example.com"));
  EXPECT_FALSE(content().start_navigation("tel:+34600000000"));
  EXPECT_FALSE(content().start_navigation("ms-help://registered/handler"));
  fake::settle();
  EXPECT_EQ(programs_started(), started);
  EXPECT_EQ(launched_addresses(), (std::vector<std::string>{"mailto:ana@example.com", "tel:+34600000000"}));
}

TEST(Wv2NewWindows, OnlyAClickInTheTopFrameOrTheWebAppsFramesOpensTheBrowser) {
  TOVRA_FAKE_ENGINE_ONLY();
  ASSERT_TRUE(content().start_navigation(web("/inicio")));
  struct Case {
    const char* what;
    fake::NewWindowAsk ask;
    bool opens;
  };
  const Case cases[] = {
      {"a click in the top frame", {true, "", true}, true},
      {"a click in a frame of the web app", {true, web("/widget"), true}, true},
      {"a script of the top frame, without a click", {false, "", true}, false},
      {"a click in another site's frame", {true, "https://ads.example/banner", true}, false},
      {"a script of another site's frame", {false, "https://ads.example/banner", true}, false},
      {"a click in a frame of a local page's origin on another port", {true, "http://tovra.localhost:8080/x", true},
       false},
      // A runtime that does not say which frame asked: the click decides.
      {"a click, the frame unknown", {true, "", false}, true},
      {"a script, the frame unknown", {false, "", false}, false},
  };
  for (const Case& c : cases) {
    launched().clear();
    // No window of the engine's in any case.
    EXPECT_TRUE(content().request_new_window("https://elsewhere.example/popup", c.ask)) << c.what;
    fake::settle();
    if (c.opens)
      EXPECT_EQ(launched_addresses(), std::vector<std::string>{"https://elsewhere.example/popup"}) << c.what;
    else
      EXPECT_TRUE(launched().empty()) << c.what;
  }
  EXPECT_TRUE(calls_starting(content().name() + "\tNewWindowOpened").empty());
}

}  // namespace
}  // namespace tovra::shell::wv2

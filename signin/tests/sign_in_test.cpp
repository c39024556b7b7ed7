// The desktop sign-in against the fake shell: what the start hands to the
// opener and keeps pending, and what each returning link leads to.
#include "signin/sign_in.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "config/web_url.h"
#include "signin/pending_completion.h"
#include "signin/pending_login.h"
#include "tovra/shell/fake.h"
#include "tovra/testing/case_name.h"

namespace tovra::signin {
namespace {

using shell::fake::FakeApp;
using shell::fake::RecordingOpener;

url::Url parse(const std::string& text) {
  auto parsed = url::Url::parse(text);
  EXPECT_TRUE(parsed.ok()) << text;
  return *parsed;
}

// The web app's origin as text, computed apart from the code under test.
std::string origin() { return web_url().origin().serialize(); }

const std::string kVerifier = "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk";
const std::string kChallenge = "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM";

void rfc_bytes(std::span<std::uint8_t> out) {
  static constexpr std::uint8_t kOctets[32] = {116, 24, 223, 180, 151, 153, 224, 37,  79,  250, 96,
                                               125, 216, 173, 187, 186, 22,  212, 37, 77,  105, 214,
                                               191, 240, 91,  88,  5,   88,  83,  132, 141, 121};
  std::copy(std::begin(kOctets), std::end(kOctets), out.begin());
}

class SignIn : public testing::Test {
 protected:
  SignIn() : app_(make_builder()) {
    EXPECT_TRUE(shell::fake::open_main_window(app_).ok());
    (void)app_.window("main")->minimize();
    app_.clear_calls();
  }

  static shell::AppBuilder make_builder() {
    shell::AppBuilder builder;
    builder.service(std::make_unique<RecordingOpener>());
    builder.manage(PendingLogin{});
    builder.manage(PendingCompletion{});
    return builder;
  }

  RecordingOpener& opener() { return *app_.service<RecordingOpener>(); }
  PendingLogin& pending() { return app_.state<PendingLogin>(); }
  PendingCompletion& waiting() { return app_.state<PendingCompletion>(); }
  std::vector<std::string> navigations() { return app_.calls_starting_with("view main navigate "); }

  FakeApp app_;
};

TEST_F(SignIn, StartStoresVerifierAndOpensSignInPageWithItsChallenge) {
  testing::internal::CaptureStderr();
  start_desktop_sign_in(app_, rfc_bytes);
  std::string errors = testing::internal::GetCapturedStderr();

  EXPECT_EQ(opener().opened, std::vector<std::string>{origin() + "/desktop/login?challenge=" + kChallenge});
  EXPECT_EQ(errors, "");
  EXPECT_EQ(pending().take(), kVerifier);
}

TEST_F(SignIn, TwoStartsKeepOnlyTheSecondVerifier) {
  start_desktop_sign_in(app_);
  start_desktop_sign_in(app_, rfc_bytes);
  ASSERT_EQ(opener().opened.size(), 2u);
  EXPECT_NE(opener().opened[0], opener().opened[1]);

  finish_desktop_sign_in(app_, {parse("tovra://auth?code=abc")});
  EXPECT_EQ(navigations(), std::vector<std::string>{"view main navigate " + origin() +
                                                    "/api/desktop/session?code=abc&verifier=" + kVerifier + " no-store"});
}

TEST_F(SignIn, OpenerFailureLogsTheAddressAndKeepsTheVerifierPending) {
  opener().failure = "no handler";
  testing::internal::CaptureStderr();
  start_desktop_sign_in(app_, rfc_bytes);
  std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_EQ(errors, "[desktop] could not open " + origin() + "/desktop/login?challenge=" + kChallenge +
                        ": no handler\n");
  EXPECT_EQ(errors.find(kVerifier), std::string::npos);
  EXPECT_EQ(pending().take(), kVerifier);
}

TEST(SignInAddresses, SitAtTheRootOfTheWebUrlsOrigin) {
  auto web = parse("https://user:pw@Tovra.App:8443/app/inner?x=1#frag");
  EXPECT_EQ(sign_in_page_address(web, kChallenge).href(),
            "https://user:pw@tovra.app:8443/desktop/login?challenge=" + kChallenge);
  EXPECT_EQ(session_address(web, "a b&c=d%", kVerifier).href(),
            "https://user:pw@tovra.app:8443/api/desktop/session?code=a+b%26c%3Dd%25&verifier=" + kVerifier);
}

// One returning link at a time, with or without a sign-in in progress.
struct LinkCase {
  std::string link;
  std::optional<std::string> code_in_session_address;  // nullopt: the link is ignored
};

// What the case is about, for its name and for failures.
std::string describe(const LinkCase& c) { return c.link; }
void PrintTo(const LinkCase& c, std::ostream* out) { *out << describe(c); }

class CompletionLinks : public SignIn, public testing::WithParamInterface<LinkCase> {};

TEST_P(CompletionLinks, WithSignInPending) {
  const auto& c = GetParam();
  pending().replace(kVerifier);
  testing::internal::CaptureStderr();
  finish_desktop_sign_in(app_, {parse(c.link)});
  std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_EQ(errors, "");

  if (c.code_in_session_address) {
    EXPECT_EQ(navigations(), std::vector<std::string>{"view main navigate " + origin() +
                                                      "/api/desktop/session?code=" +
                                                      *c.code_in_session_address + "&verifier=" + kVerifier +
                                                      " no-store"});
    EXPECT_EQ(pending().take(), std::nullopt);
    EXPECT_EQ(app_.calls_starting_with("window main"),
              (std::vector<std::string>{"window main unminimize", "window main show", "window main set_focus"}));
    EXPECT_FALSE(app_.fake_window("main")->minimized());
    EXPECT_TRUE(app_.fake_webview("main")->focused());
  } else {
    EXPECT_TRUE(app_.calls().empty());
    EXPECT_EQ(pending().take(), kVerifier);  // still pending for a later link
  }
}

TEST_P(CompletionLinks, WithoutSignInPending) {
  const auto& c = GetParam();
  testing::internal::CaptureStderr();
  finish_desktop_sign_in(app_, {parse(c.link)});
  std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_EQ(errors, c.code_in_session_address ? "[desktop] sign-in link without a sign-in in progress\n" : "");
  EXPECT_TRUE(app_.calls().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, CompletionLinks,
    testing::Values(LinkCase{"tovra://auth?code=abc", "abc"}, LinkCase{"TOVRA://auth?code=abc", "abc"},
                    LinkCase{"tovra://AUTH?code=abc", std::nullopt},
                    LinkCase{"tovra://Auth?code=abc", std::nullopt},
                    LinkCase{"tovra://other?code=abc", std::nullopt},
                    LinkCase{"tovra:auth?code=abc", std::nullopt},  // no host
                    LinkCase{"tovra://auth", std::nullopt}, LinkCase{"tovra://auth?", std::nullopt},
                    LinkCase{"tovra://auth?state=x&codes=y", std::nullopt},
                    LinkCase{"tovra://auth#code=abc", std::nullopt},
                    LinkCase{"tovra://auth?code=first&code=second", "first"},
                    LinkCase{"tovra://auth?state=x&&code=second", "second"},
                    LinkCase{"tovra://auth?%63ode=escaped", "escaped"},
                    LinkCase{"tovra://auth?code=", ""}, LinkCase{"tovra://auth?code", ""},
                    LinkCase{"tovra://auth?code=a+b", "a+b"}, LinkCase{"tovra://auth?code=a%20b", "a+b"},
                    LinkCase{"tovra://auth?code=50%", "50%25"}, LinkCase{"tovra://auth?code=%zz", "%25zz"},
                    LinkCase{"tovra://auth?code=%C3%B1", "%C3%B1"},
                    LinkCase{"tovra://auth/some/path?code=abc", "abc"},
                    LinkCase{"tovra://auth:8080?code=abc", "abc"},
                    LinkCase{"tovra://auth?code=abc#fragment", "abc"},
                    LinkCase{"tovra://user@auth?code=abc", "abc"}),
    [](const testing::TestParamInfo<LinkCase>& param_info) { return cases::name(param_info.index, describe(param_info.param)); });

TEST_F(SignIn, TheSameLinkTwiceSendsTheVerifierOnce) {
  pending().replace(kVerifier);
  auto link = parse("tovra://auth?code=abc");
  testing::internal::CaptureStderr();
  finish_desktop_sign_in(app_, {link, link});
  std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_EQ(navigations().size(), 1u);
  EXPECT_EQ(errors, "[desktop] sign-in link without a sign-in in progress\n");
}

TEST_F(SignIn, FailedNavigationStillConsumesTheSignInAndRaisesTheWindow) {
  pending().replace(kVerifier);
  app_.make_fail("view main navigate");
  app_.make_fail("window main unminimize");
  finish_desktop_sign_in(app_, {parse("tovra://auth?code=abc")});
  EXPECT_EQ(pending().take(), std::nullopt);
  EXPECT_EQ(app_.calls_starting_with("window main"),
            (std::vector<std::string>{"window main unminimize", "window main show", "window main set_focus"}));
}

TEST_F(SignIn, AWaitingCompletionIsCarriedOutOnceAsASecret) {
  const std::string held = origin() + "/api/desktop/session?code=abc&verifier=" + kVerifier;
  waiting().replace(parse(held));
  EXPECT_TRUE(resume_desktop_sign_in(app_));
  EXPECT_FALSE(resume_desktop_sign_in(app_));
  EXPECT_EQ(navigations(), std::vector<std::string>{"view main navigate " + held + " no-store"});

  // A navigation that cannot start uses it up all the same.
  waiting().replace(parse(held));
  app_.make_fail("view main navigate");
  EXPECT_FALSE(resume_desktop_sign_in(app_));
  EXPECT_EQ(waiting().take(), std::nullopt);
}

TEST_F(SignIn, ANewCompletionSupersedesOneThatWaitsButALinkWithoutSignInDoesNot) {
  const auto held = parse(origin() + "/api/desktop/session?code=old&verifier=" + kVerifier);
  waiting().replace(held);
  testing::internal::CaptureStderr();
  finish_desktop_sign_in(app_, {parse("tovra://auth?code=late")});
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[desktop] sign-in link without a sign-in in progress\n");
  EXPECT_EQ(waiting().take(), held);

  waiting().replace(held);
  pending().replace("new-verifier");
  finish_desktop_sign_in(app_, {parse("tovra://auth?code=new")});
  EXPECT_EQ(waiting().take(), std::nullopt);
  EXPECT_EQ(navigations(), std::vector<std::string>{"view main navigate " + origin() +
                                                    "/api/desktop/session?code=new&verifier=new-verifier no-store"});
}

TEST(SessionAddress, IsRecognisedByOriginAndPathAlone) {
  auto web = parse("https://tovra.app/app?x=1");
  for (const auto& [address, is_session] : std::vector<std::pair<std::string, bool>>{
           {"https://tovra.app/api/desktop/session?code=a&verifier=b", true},
           {"HTTPS://TOVRA.APP:443/api/desktop/session", true},
           {"https://tovra.app/api/desktop/session#x", true},
           {"https://tovra.app/api/desktop/session/", false},
           {"https://tovra.app/api/desktop/ping", false},
           {"http://tovra.app/api/desktop/session?code=a", false},
           {"https://other.app/api/desktop/session?code=a", false}})
    EXPECT_EQ(is_session_address(parse(address), web), is_session) << address;
}

TEST(ShowMainWindow, SkipsWhatDoesNotExist) {
  FakeApp app{shell::AppBuilder{}};
  show_main_window(app);
  EXPECT_TRUE(app.calls().empty());
  auto options = shell::fake::main_window_options();
  options.visible = false;
  auto window = app.create_window(options);
  ASSERT_TRUE(window.ok());
  show_main_window(app);
  EXPECT_TRUE(app.fake_window("main")->visible());
  EXPECT_TRUE(app.fake_window("main")->focused());
}

}  // namespace
}  // namespace tovra::signin

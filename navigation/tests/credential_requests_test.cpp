// Which credential challenges may reach the user: the web app origin's, as
// the engine reports scheme, host and port.
#include "navigation/credential_requests.h"
#include "tovra/testing/case_name.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace tovra::navigation {
namespace {

struct Case {
  std::string web_url;
  shell::AuthenticationChallenge challenge;
  bool expected;
};

// What the case is about, for its name and for failures.
std::string describe(const Case& c) { return c.challenge.scheme + " " + c.challenge.host + " " + std::to_string(c.challenge.port) + (c.challenge.for_proxy ? " proxy" : "") + " for " + c.web_url; }
void PrintTo(const Case& c, std::ostream* out) { *out << describe(c); }

class MayAskForCredentials : public testing::TestWithParam<Case> {};

TEST_P(MayAskForCredentials, OnlyTheWebAppsOrigin) {
  const auto& c = GetParam();
  auto web = url::Url::parse(c.web_url);
  ASSERT_TRUE(web.ok());
  EXPECT_EQ(may_ask_for_credentials(c.challenge, *web), c.expected)
      << c.challenge.scheme << "://" << c.challenge.host << ":" << c.challenge.port;
}

INSTANTIATE_TEST_SUITE_P(
    Table, MayAskForCredentials,
    testing::Values(
        Case{"https://tovra.app", {"https", "tovra.app", 0, false}, true},
        Case{"https://tovra.app", {"https", "tovra.app", 443, false}, true},
        Case{"https://tovra.app/app/", {"HTTPS", "TOVRA.app", 0, false}, true},
        Case{"http://127.0.0.1:47801", {"http", "127.0.0.1", 47801, false}, true},
        Case{"http://[::1]:8080", {"http", "::1", 8080, false}, true},
        Case{"http://[::1]:8080", {"http", "[::1]", 8080, false}, true},
        // Another scheme, port or host, a subdomain, a look-alike.
        Case{"https://tovra.app", {"http", "tovra.app", 0, false}, false},
        Case{"https://tovra.app", {"https", "tovra.app", 8443, false}, false},
        Case{"https://tovra.app", {"https", "www.tovra.app", 0, false}, false},
        Case{"https://tovra.app", {"https", "tovra.app.evil.example", 0, false}, false},
        Case{"http://127.0.0.1:47801", {"http", "127.0.0.1", 40000, false}, false},
        Case{"http://127.0.0.1:47801", {"http", "127.0.0.2", 47801, false}, false},
        // What does not read as a host is no one's origin.
        Case{"https://tovra.app", {"https", "", 0, false}, false},
        Case{"https://tovra.app", {"https", "evil.example/@tovra.app", 0, false}, false},
        Case{"https://tovra.app", {"https", "tovra.app@evil.example", 0, false}, false},
        Case{"https://tovra.app", {"", "tovra.app", 0, false}, false},
        // The system's proxy asks for itself, whichever page is loading.
        Case{"https://tovra.app", {"http", "proxy.corp", 3128, true}, true}),
    [](const testing::TestParamInfo<Case>& param_info) { return cases::name(param_info.index, describe(param_info.param)); });

}  // namespace
}  // namespace tovra::navigation

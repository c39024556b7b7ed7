// Who gets notifications, capture devices and the clipboard's contents, and
// the words of the question the user answers.
#include "navigation/feature_policy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tovra::navigation {
namespace {

using shell::Feature;
using enum FeatureVerdict;

struct Case {
  std::vector<Feature> features;
  const char* requester;  // nullptr: the engine does not say
  bool main_frame;
  FeatureVerdict expected;
};

shell::FeatureRequest request_of(const Case& c) {
  shell::FeatureRequest request{c.features, std::nullopt, c.main_frame};
  if (c.requester) {
    auto parsed = url::Url::parse(c.requester);
    EXPECT_TRUE(parsed.ok()) << c.requester;
    if (parsed) request.requester = *parsed;
  }
  return request;
}

class DecideFeature : public testing::TestWithParam<Case> {};

TEST_P(DecideFeature, OnlyTheWebAppsTopLevelPage) {
  const auto& c = GetParam();
  auto web = url::Url::parse("https://tovra.app/app/");
  ASSERT_TRUE(web.ok());
  EXPECT_EQ(decide_feature(request_of(c), *web), c.expected)
      << (c.requester ? c.requester : "(unnamed)") << (c.main_frame ? " top" : " frame");
}

const char* kApp = "https://tovra.app/inbox?x=1#y";

INSTANTIATE_TEST_SUITE_P(
    Table, DecideFeature,
    testing::Values(
        // The web app's page: notifications and clipboard at once, devices after asking.
        Case{{Feature::notifications}, kApp, true, allow},
        Case{{Feature::clipboard_read}, kApp, true, allow},
        Case{{Feature::camera}, kApp, true, ask_user},
        Case{{Feature::microphone}, "https://tovra.app:443/call", true, ask_user},
        Case{{Feature::camera, Feature::microphone}, kApp, true, ask_user},
        Case{{Feature::screen}, kApp, true, ask_user},
        Case{{Feature::camera}, "blob:https://tovra.app/5e1c", true, ask_user},
        // A frame, even of the web app's own origin, and a document nobody names.
        Case{{Feature::notifications}, kApp, false, not_the_top_frame},
        Case{{Feature::camera}, kApp, false, not_the_top_frame},
        Case{{Feature::clipboard_read}, "https://widget.example/", false, not_the_top_frame},
        Case{{Feature::microphone}, nullptr, true, not_the_top_frame},
        Case{{Feature::notifications}, nullptr, false, not_the_top_frame},
        // Another origin at the top: another scheme, port, subdomain, a look-alike, opaque origins.
        Case{{Feature::notifications}, "http://tovra.app/", true, not_the_web_app},
        Case{{Feature::camera}, "https://tovra.app:8443/", true, not_the_web_app},
        Case{{Feature::screen}, "https://www.tovra.app/", true, not_the_web_app},
        Case{{Feature::clipboard_read}, "https://tovra.app.evil.example/", true, not_the_web_app},
        Case{{Feature::notifications}, "data:text/html,hi", true, not_the_web_app},
        Case{{Feature::camera}, "tovra-app://localhost/index.html", true, not_the_web_app},
        // What nobody gets, alone or beside something the web app would get.
        Case{{Feature::other}, kApp, true, never},
        Case{{Feature::camera, Feature::other}, kApp, true, never},
        Case{{}, kApp, true, never}));

TEST(FeaturePrompt, SpanishQuestionInTheProductsName) {
  auto prompt = [](std::vector<Feature> features) {
    return feature_prompt(shell::FeatureRequest{std::move(features), std::nullopt, true}, "Tovra");
  };
  EXPECT_EQ(prompt({Feature::camera}).message, "Tovra quiere usar tu cámara");
  EXPECT_EQ(prompt({Feature::microphone}).message, "Tovra quiere usar tu micrófono");
  EXPECT_EQ(prompt({Feature::microphone, Feature::camera}).message, "Tovra quiere usar tu cámara y tu micrófono");
  EXPECT_EQ(prompt({Feature::screen}).message, "Tovra quiere compartir tu pantalla");
  EXPECT_EQ(prompt({Feature::screen, Feature::microphone}).message,
            "Tovra quiere compartir tu pantalla y usar tu micrófono");
  EXPECT_EQ(prompt({Feature::camera}).allow_label, "Permitir");
  EXPECT_EQ(prompt({Feature::camera}).deny_label, "No permitir");
}

}  // namespace
}  // namespace tovra::navigation

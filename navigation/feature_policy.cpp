// The content view's features: who may use which, and the words of the question.
#include "navigation/feature_policy.h"

#include <algorithm>
#include <memory>

#include "config/web_url.h"
#include "tovra/diagnostics.h"

namespace tovra::navigation {
namespace {

using shell::Feature;

bool asks_for(const shell::FeatureRequest& request, Feature feature) {
  return std::find(request.features.begin(), request.features.end(), feature) != request.features.end();
}

// The user is asked about devices that see or hear; the rest the web app has
// as a browser tab of its own would.
bool needs_the_user(Feature feature) {
  return feature == Feature::camera || feature == Feature::microphone || feature == Feature::screen;
}

std::string describe_requester(const shell::FeatureRequest& request) {
  if (!request.requester) return "a document the engine does not name";
  return request.requester->origin().serialize();
}

}  // namespace

FeatureVerdict decide_feature(const shell::FeatureRequest& request, const url::Url& web_url) {
  using enum FeatureVerdict;
  if (request.features.empty() || asks_for(request, Feature::other)) return never;
  if (!request.from_main_frame || !request.requester) return not_the_top_frame;
  // A blob: document counts by the origin that made it; data: and other
  // opaque origins equal nothing.
  if (request.requester->origin() != web_url.origin()) return not_the_web_app;
  if (std::any_of(request.features.begin(), request.features.end(), needs_the_user)) return ask_user;
  return allow;
}

std::string_view feature_name(Feature feature) {
  switch (feature) {
    case Feature::notifications: return "notifications";
    case Feature::camera: return "the camera";
    case Feature::microphone: return "the microphone";
    case Feature::screen: return "the screen";
    case Feature::clipboard_read: return "reading the clipboard";
    case Feature::other: return "a feature nobody gets";
  }
  return "?";
}

shell::FeaturePrompt feature_prompt(const shell::FeatureRequest& request, std::string_view product_name) {
  const bool camera = asks_for(request, Feature::camera), microphone = asks_for(request, Feature::microphone);
  std::string what;
  if (asks_for(request, Feature::screen))
    what = microphone ? "compartir tu pantalla y usar tu micrófono" : "compartir tu pantalla";
  else if (camera && microphone)
    what = "usar tu cámara y tu micrófono";
  else if (camera)
    what = "usar tu cámara";
  else
    what = "usar tu micrófono";
  return {std::string(product_name) + " quiere " + what, "Permitir", "No permitir"};
}

shell::FeatureRules content_feature_rules(std::string product_name) {
  shell::FeatureRules rules;
  auto told = std::make_shared<bool>(false);
  rules.decide = [told](const shell::FeatureRequest& request) {
    const FeatureVerdict verdict = decide_feature(request, web_url());
    if (verdict == FeatureVerdict::allow) {
      if (asks_for(request, Feature::notifications) && !*told) {
        *told = true;
        diagnostic("the web app shows notifications without asking");
      }
      return shell::FeatureAnswer::allow;
    }
    if (verdict == FeatureVerdict::ask_user) return shell::FeatureAnswer::ask_user;
    std::string names;
    for (Feature feature : request.features) names += (names.empty() ? "" : " and ") + std::string(feature_name(feature));
    diagnostic("refused " + names + " to " + describe_requester(request) +
               (verdict == FeatureVerdict::not_the_top_frame ? ": not the web app's top-level page"
                : verdict == FeatureVerdict::not_the_web_app ? ": not the web app's"
                                                             : ": given to no page"));
    return shell::FeatureAnswer::deny;
  };
  rules.prompt = [product_name = std::move(product_name)](const shell::FeatureRequest& request) {
    return feature_prompt(request, product_name);
  };
  rules.notification_origins = {web_url().origin().serialize()};
  return rules;
}

}  // namespace tovra::navigation

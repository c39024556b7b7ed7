// What the content view's pages get beyond what every page has: the web
// app's own top-level page shows notifications without asking, reads the
// clipboard, and may ask the user for the camera, the microphone and the
// screen. Frames inside it and every other origin get none of these.
#pragma once

#include <string>
#include <string_view>

#include "tovra/shell/features.h"
#include "tovra/url/url.h"

namespace tovra::navigation {

enum class FeatureVerdict {
  allow,
  ask_user,
  not_the_top_frame,  // a frame inside the page, or a document the engine does not name
  not_the_web_app,    // a top-level page of another origin
  never,              // a feature nobody gets
};

// The decision for one request against the web URL. A request that names a
// feature nobody gets is refused as a whole.
FeatureVerdict decide_feature(const shell::FeatureRequest& request, const url::Url& web_url);

// "Tovra quiere usar tu cámara", "... tu micrófono", "... tu cámara y tu
// micrófono", "Tovra quiere compartir tu pantalla" (and "... y usar tu
// micrófono"), with "Permitir" / "No permitir".
shell::FeaturePrompt feature_prompt(const shell::FeatureRequest& request, std::string_view product_name);

// The feature's name in diagnostics ("camera", "notifications"...).
std::string_view feature_name(shell::Feature feature);

// The content view's rules: decide_feature against the web URL, one
// diagnostic line for each refusal and one the first time notifications are
// shown, the prompt above, notifications of the web app's origin allowed
// before they are asked for. Pressing a notification and full screen are the
// window's business and stay unset here.
shell::FeatureRules content_feature_rules(std::string product_name);

}  // namespace tovra::navigation

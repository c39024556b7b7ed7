// What a page of a view may use beyond what every page has: desktop
// notifications, capture devices, the clipboard's contents, full screen. The
// program decides who gets what; the backend tells it who asks and carries
// the answer out with its engine.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tovra/url/url.h"

namespace tovra::shell {

class WebView;

enum class Feature {
  notifications,   // show desktop notifications
  camera,
  microphone,
  screen,          // capture the screen or a window
  clipboard_read,  // read what another program put on the clipboard
  other,           // anything else an engine asks about (location, MIDI, pointer lock...)
};

// One request of a page, as far as the engine lets the backend know it.
struct FeatureRequest {
  // Asked for together, as one call of the page asks (camera and microphone).
  std::vector<Feature> features;
  // The asking document's address; absent when the backend cannot tell it.
  std::optional<url::Url> requester;
  // The view's top-level document asked (not a frame inside it). False when
  // the backend cannot establish it.
  bool from_main_frame = false;
};

enum class FeatureAnswer { allow, deny, ask_user };

// The question the user answers for a request answered ask_user.
struct FeaturePrompt {
  std::string message;
  std::string allow_label;
  std::string deny_label;
};

struct FeatureRules {
  // Answers each request. Never called for a view without rules: there every
  // request is denied and full screen is off.
  std::function<FeatureAnswer(const FeatureRequest&)> decide;
  // The words of the question, for a request answered ask_user.
  std::function<FeaturePrompt(const FeatureRequest&)> prompt;
  // Origins ("scheme://host[:port]") whose pages may show notifications
  // without asking: the engine tells those pages that they may before they
  // ask. Each notification shown is still put to `decide`.
  std::vector<std::string> notification_origins;
  // A press on one of the view's notifications, before the page hears of it.
  std::function<void(WebView&)> notification_pressed;
  // An element of the view's page enters full screen (true) or leaves it
  // (false, also when the user presses Escape). The view itself covers its
  // own area; the program arranges the window. Absent: full screen is off.
  std::function<void(WebView&, bool entering)> full_screen;
};

}  // namespace tovra::shell

// Stops a view's top-level page loads of other origins before their request
// leaves, with a WebKit content rule list. WebKit asks the navigation policy
// for child frames too without saying which frame navigates, so the policy
// alone could only judge such a load once its server had answered.
#pragma once

#include <webkit2/webkit2.h>

#include <string>
#include <vector>

#include "tovra/url/url.h"

namespace tovra::shell::gtk {

class TopLevelGuard {
 public:
  // `origins` as "scheme://host[:port]"; the http(s) ones may load at the top
  // level, every other http(s) top-level load is stopped. No origins at all:
  // the guard stops nothing.
  explicit TopLevelGuard(const std::vector<std::string>& origins);

  bool active() const { return active_; }

  // True when the guard stops a top-level load of `address`.
  bool stops(const url::Url& address) const;

  // Compiles the rule list (in the background, into a temporary store that
  // is removed again) and adds it to `content` once it is ready. Until then,
  // or when it cannot be compiled, nothing is stopped.
  void install(WebKitUserContentManager* content) const;

 private:
  bool active_ = false;
  std::vector<std::string> allowed_;  // serialized http(s) origins
};

// The rule list in WebKit's content rule format: block every http(s)
// document of the top frame, then let the `allowed` origins through.
std::string top_level_rule_list(const std::vector<std::string>& allowed);

// True for the failure WebKit reports for a load that a rule list blocked.
bool blocked_by_rule_list(const GError* error);

}  // namespace tovra::shell::gtk

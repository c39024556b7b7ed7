// Credential challenges of the content view, judged by the origin the engine
// reports for them.
#include "navigation/credential_requests.h"

#include <string>

#include "config/web_url.h"
#include "tovra/diagnostics.h"

namespace tovra::navigation {
namespace {

// "scheme://host[:port]/" parsed, so that the origin is compared as every
// other origin is (case, default ports, IPv6 forms); an unreadable origin
// is opaque and equals nothing.
url::Origin challenge_origin(const shell::AuthenticationChallenge& challenge) {
  std::string host = challenge.host;
  if (host.find(':') != std::string::npos && !host.starts_with('[')) host = "[" + host + "]";
  if (host.empty() || host.find_first_of("/?#@\\") != std::string::npos) return url::Origin::opaque();
  std::string text = challenge.scheme + "://" + host;
  if (challenge.port != 0) text += ":" + std::to_string(challenge.port);
  auto parsed = url::Url::parse(text + "/");
  return parsed ? parsed->origin() : url::Origin::opaque();
}

}  // namespace

bool may_ask_for_credentials(const shell::AuthenticationChallenge& challenge, const url::Url& web_url) {
  if (challenge.for_proxy) return true;
  return challenge_origin(challenge) == web_url.origin();
}

bool credential_request_rule(const shell::AuthenticationChallenge& challenge) {
  if (may_ask_for_credentials(challenge, web_url())) return true;
  diagnostic("declined a credential request of " + challenge_origin(challenge).serialize());
  return false;
}

}  // namespace tovra::navigation

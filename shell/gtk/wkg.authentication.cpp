// WebKit reports a challenge's origin as scheme, host and port (0 for the
// scheme's default); the rule judges exactly that.
#include "wkg.authentication.h"

#include <memory>
#include <utility>

namespace tovra::shell::gtk {
namespace {

using Rule = std::function<bool(const AuthenticationChallenge&)>;

AuthenticationChallenge describe(WebKitAuthenticationRequest* request) {
  AuthenticationChallenge challenge;
  challenge.for_proxy = webkit_authentication_request_is_for_proxy(request);
  if (WebKitSecurityOrigin* origin = webkit_authentication_request_get_security_origin(request)) {
    if (const char* scheme = webkit_security_origin_get_protocol(origin)) challenge.scheme = scheme;
    if (const char* host = webkit_security_origin_get_host(origin)) challenge.host = host;
    challenge.port = webkit_security_origin_get_port(origin);
    webkit_security_origin_unref(origin);
  }
  return challenge;
}

gboolean on_authenticate(WebKitWebView*, WebKitAuthenticationRequest* request, gpointer data) {
  const Rule& rule = *static_cast<Rule*>(data);
  if (rule && rule(describe(request))) return FALSE;  // WebKit's own handling
  // Declined as a dismissed dialog is: the load goes on without credentials
  // and the page gets the server's 401. (Cancelling the request instead
  // aborts the load, so that a page's fetch would fail as if offline.)
  webkit_authentication_request_authenticate(request, nullptr);
  return TRUE;
}

}  // namespace

void guard_authentication(WebKitWebView* view, Rule rule) {
  g_signal_connect_data(view, "authenticate", G_CALLBACK(on_authenticate), new Rule(std::move(rule)),
                        [](gpointer data, GClosure*) { delete static_cast<Rule*>(data); }, GConnectFlags{});
}

}  // namespace tovra::shell::gtk

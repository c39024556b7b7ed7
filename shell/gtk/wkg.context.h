// The one WebKitWebContext that every view of the application shares: the
// per-user data and cookie stores and the local page scheme.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

#include "gtk.ptr.h"
#include "tovra/shell/app.h"

namespace tovra::shell::gtk {

struct WebContextSettings {
  std::string data_directory;   // website data and cookies
  std::string cache_directory;  // the HTTP cache
};

// "<XDG data dir>/<identifier>" and "<XDG cache dir>/<identifier>".
WebContextSettings per_user_directories(const std::string& identifier);

// `pages` must outlive the context; an empty server answers every local
// request with an error.
GObjectPtr<WebKitWebContext> make_web_context(const WebContextSettings& settings,
                                              const LocalPageServer* pages);

// Serves one request of the local page scheme from `pages`.
void serve_local_page(WebKitURISchemeRequest* request, const LocalPageServer& pages);

}  // namespace tovra::shell::gtk

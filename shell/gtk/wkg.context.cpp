// The shared web context. Web views that share it share one network process,
// one cookie jar and one registration of the local page scheme.
#include "wkg.context.h"

#include <string>

#include "gtk.compat.h"
#include "tovra/private_directory.h"
#include "tovra/shell/local_pages.h"
#include "wkg.private_files.h"

namespace tovra::shell::gtk {

WebContextSettings per_user_directories(const std::string& identifier) {
  GCharPtr data(g_build_filename(g_get_user_data_dir(), identifier.c_str(), nullptr));
  GCharPtr cache(g_build_filename(g_get_user_cache_dir(), identifier.c_str(), nullptr));
  return WebContextSettings{data.get(), cache.get()};
}

GObjectPtr<WebKitWebContext> make_web_context(const WebContextSettings& settings,
                                              const LocalPageServer* pages) {
  // The engine would create them with the umask's modes: cookies and the
  // cache are the user's alone, and so is every file the engine writes in
  // them. A failure leaves the engine to try itself.
  for (const std::string& folder : {settings.data_directory, settings.cache_directory})
    if (make_private_directory(folder)) keep_files_private(folder);
  // A persistent store, so that the web app's sign-in survives a restart.
  auto manager = adopt(webkit_website_data_manager_new(
      "base-data-directory", settings.data_directory.c_str(),
      "base-cache-directory", settings.cache_directory.c_str(), nullptr));
  GCharPtr cookies(g_build_filename(settings.data_directory.c_str(), "cookies.sqlite", nullptr));
  webkit_cookie_manager_set_persistent_storage(compat::cookie_manager(manager.get()), cookies.get(),
                                               WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);

  auto context = adopt(webkit_web_context_new_with_website_data_manager(manager.get()));
  const std::string scheme(kLocalPageScheme);
  webkit_web_context_register_uri_scheme(
      context.get(), scheme.c_str(),
      [](WebKitURISchemeRequest* request, gpointer data) {
        serve_local_page(request, *static_cast<const LocalPageServer*>(data));
      },
      const_cast<LocalPageServer*>(pages), nullptr);
  // Secure, so that the local pages count as a secure context; CORS-enabled,
  // so that their fetch of the web app's ping is an ordinary CORS request.
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context.get());
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  return context;
}

}  // namespace tovra::shell::gtk

// Every difference between the GTK and WebKitGTK versions the backend builds
// against is settled here, so the other files call one spelling only.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

// The command bridge replies to scripts through a message handler with reply,
// which WebKitGTK has since 2.40.
#if !WEBKIT_CHECK_VERSION(2, 40, 0)
#error "WebKitGTK 2.40 or later is needed (script message handlers with reply)"
#endif

namespace tovra::shell::gtk::compat {

// The cookie store hangs off the website data manager in the 4.1 API; the
// 6.0 API moves it to the network session.
inline WebKitCookieManager* cookie_manager(WebKitWebsiteDataManager* manager) {
  return webkit_website_data_manager_get_cookie_manager(manager);
}

// GTK 4 drops the policy (it never composites through GL on demand); GTK 3
// WebKit keeps it.
inline void disable_accelerated_compositing(WebKitSettings* settings) {
  webkit_settings_set_hardware_acceleration_policy(settings,
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

}  // namespace tovra::shell::gtk::compat

// GLib sends a notification over the session bus to the desktop's service;
// without a bus the application is still registered, and the notice is lost.
#include "gio.notification.h"

#include "gtk.ptr.h"

namespace tovra::shell::gtk {

void send_notification(GApplication* application, const std::string& id, const Notice& notice) {
  // GLib refuses (with a critical warning) to notify from an unregistered
  // or remote application.
  if (!application || !g_application_get_is_registered(application) || g_application_get_is_remote(application))
    return;
  auto notification = adopt(g_notification_new(notice.title.c_str()));
  g_notification_set_body(notification.get(), notice.body.c_str());
  g_application_send_notification(application, id.c_str(), notification.get());
}

}  // namespace tovra::shell::gtk

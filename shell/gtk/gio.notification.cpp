// GLib sends a notification over the session bus to the desktop's service;
// without a bus the application is still registered, and the notice is lost.
#include "gio.notification.h"

#include "gtk.ptr.h"

namespace tovra::shell::gtk {

namespace {

// GLib refuses (with a critical warning) to notify from an unregistered or
// remote application.
bool can_notify(GApplication* application) {
  return application && g_application_get_is_registered(application) && !g_application_get_is_remote(application);
}

}  // namespace

void send_notification(GApplication* application, const std::string& id, const Notice& notice) {
  if (!can_notify(application)) return;
  auto notification = adopt(g_notification_new(notice.title.c_str()));
  g_notification_set_body(notification.get(), notice.body.c_str());
  g_application_send_notification(application, id.c_str(), notification.get());
}

void send_notification(GApplication* application, const std::string& id, const Notice& notice,
                       const std::string& action, const std::string& target) {
  if (!can_notify(application)) return;
  auto notification = adopt(g_notification_new(notice.title.c_str()));
  g_notification_set_body(notification.get(), notice.body.c_str());
  g_notification_set_default_action_and_target_value(notification.get(), ("app." + action).c_str(),
                                                     g_variant_new_string(target.c_str()));
  g_application_send_notification(application, id.c_str(), notification.get());
}

void withdraw_notification(GApplication* application, const std::string& id) {
  if (!can_notify(application)) return;
  g_application_withdraw_notification(application, id.c_str());
}

}  // namespace tovra::shell::gtk

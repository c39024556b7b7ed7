// GLib sends a notification over the session bus to the desktop's service;
// without a bus the application is still registered, and the notice is lost.
#include "gio.notification.h"

#include "gtk.ptr.h"

namespace tovra::shell::gtk {
namespace {

// GLib 2.74 hands a notice to a sandbox's portal, or to the shell's own
// service (org.gtk.Notifications) where one runs, as plain text; otherwise
// to the desktop's notification service (org.freedesktop.Notifications)
// unchanged, which reads the body as markup: a file named "a&lt;b" would
// show as "a<b", and "<i>" would change the text.
bool body_read_as_markup(GApplication* application) {
  const char* portal = g_getenv("GTK_USE_PORTAL");
  if ((portal && portal[0] == '1') || g_file_test("/.flatpak-info", G_FILE_TEST_EXISTS) || g_getenv("SNAP"))
    return false;
  GDBusConnection* bus = g_application_get_dbus_connection(application);
  if (!bus) return true;
  GVariantPtr reply(g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "NameHasOwner",
                                                g_variant_new("(s)", "org.gtk.Notifications"), G_VARIANT_TYPE("(b)"),
                                                G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr));
  gboolean shell_service = FALSE;
  if (reply) g_variant_get(reply.get(), "(b)", &shell_service);
  return !shell_service;
}

// The body as text that reads the same as markup: "&", "<" and ">" escaped.
std::string markup_text(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '&')
      out += "&amp;";
    else if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else
      out += c;
  }
  return out;
}

}  // namespace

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
  const std::string body = body_read_as_markup(application) ? markup_text(notice.body) : notice.body;
  g_notification_set_body(notification.get(), body.c_str());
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

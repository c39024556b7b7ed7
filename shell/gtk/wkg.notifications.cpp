// Notifications travel as GNotifications of the default application, whose
// action "page-notification-pressed" carries a press back with the
// notification's id; the view that showed it is found by that id.
#include "wkg.notifications.h"

#include "gio.notification.h"

namespace tovra::shell::gtk {
namespace {

constexpr const char* kPressedAction = "page-notification-pressed";

// Which view shows which desktop notification, for the application's action.
std::map<std::string, PageNotifications*>& owners() {
  static std::map<std::string, PageNotifications*> by_id;
  return by_id;
}

}  // namespace

PageNotifications::PageNotifications(WebKitWebView* view, std::function<bool()> allow, std::function<void()> pressed)
    : view_(view), allow_(std::move(allow)), pressed_(std::move(pressed)) {
  g_signal_connect(view_, "show-notification", G_CALLBACK(on_show), this);
  g_signal_connect(view_, "destroy", G_CALLBACK(on_view_destroyed), this);
}

PageNotifications::~PageNotifications() {
  g_signal_handlers_disconnect_by_data(view_, this);
  withdraw_all();
}

gboolean PageNotifications::on_show(WebKitWebView*, WebKitNotification* notification, gpointer data) {
  auto* self = static_cast<PageNotifications*>(data);
  if (!self->allow_()) {
    webkit_notification_close(notification);  // the page hears "close" at once
    return TRUE;
  }
  GApplication* application = g_application_get_default();
  if (application && !g_action_map_lookup_action(G_ACTION_MAP(application), kPressedAction)) {
    auto action = adopt(g_simple_action_new(kPressedAction, G_VARIANT_TYPE_STRING));
    g_signal_connect(action.get(), "activate", G_CALLBACK(on_pressed), nullptr);
    g_action_map_add_action(G_ACTION_MAP(application), G_ACTION(action.get()));
  }
  const std::string id = "page-" + std::to_string(webkit_notification_get_id(notification));
  const char* title = webkit_notification_get_title(notification);
  const char* body = webkit_notification_get_body(notification);
  self->shown_[id] = retain(notification);
  owners()[id] = self;
  g_signal_connect(notification, "closed", G_CALLBACK(on_closed), self);
  send_notification(application, id, Notice{title ? title : "", body ? body : ""}, kPressedAction, id);
  return TRUE;
}

void PageNotifications::on_pressed(GSimpleAction*, GVariant* target, gpointer) {
  const std::string id = target ? g_variant_get_string(target, nullptr) : "";
  auto owner = owners().find(id);
  if (owner != owners().end()) owner->second->press(id);
}

void PageNotifications::press(const std::string& id) {
  auto found = shown_.find(id);
  if (found == shown_.end()) return;
  // The desktop has taken the notification down with the press.
  GObjectPtr<WebKitNotification> notification = std::move(found->second);
  shown_.erase(found);
  owners().erase(id);
  g_signal_handlers_disconnect_by_data(notification.get(), this);
  if (pressed_) pressed_();
  click_once_active(std::move(notification));
}

// The page's click handler runs once the window has come back and holds the
// focus, so that the page sees itself shown and focused; a desktop that
// refuses the focus delays the click by a second at most.
void PageNotifications::click_once_active(GObjectPtr<WebKitNotification> notification) {
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view_));
  if (!GTK_IS_WINDOW(top) || gtk_window_is_active(GTK_WINDOW(top))) {
    webkit_notification_clicked(notification.get());
    return;
  }
  struct Pending {
    GObjectPtr<WebKitNotification> notification;
    GObjectPtr<GtkWidget> window;
    gulong handler = 0;
    guint timer = 0;
    // From the next idle turn: the engine tells the page of its new focus
    // from a source of its own that runs first.
    static void deliver(Pending* self) {
      g_signal_handler_disconnect(self->window.get(), self->handler);
      if (self->timer) g_source_remove(self->timer);
      g_idle_add(+[](gpointer p) -> gboolean {
        auto* pending = static_cast<Pending*>(p);
        webkit_notification_clicked(pending->notification.get());
        delete pending;
        return G_SOURCE_REMOVE;
      }, self);
    }
  };
  auto* pending = new Pending{std::move(notification), retain(top)};
  pending->handler = g_signal_connect_swapped(
      top, "notify::is-active", G_CALLBACK(+[](Pending* p) {
        if (gtk_window_is_active(GTK_WINDOW(p->window.get()))) Pending::deliver(p);
      }),
      pending);
  pending->timer = g_timeout_add(1000, +[](gpointer p) -> gboolean {
    static_cast<Pending*>(p)->timer = 0;
    Pending::deliver(static_cast<Pending*>(p));
    return G_SOURCE_REMOVE;
  }, pending);
}

void PageNotifications::on_closed(WebKitNotification* notification, gpointer data) {
  auto* self = static_cast<PageNotifications*>(data);
  const std::string id = "page-" + std::to_string(webkit_notification_get_id(notification));
  g_signal_handlers_disconnect_by_data(notification, self);
  withdraw_notification(g_application_get_default(), id);
  owners().erase(id);
  self->shown_.erase(id);  // last: may drop the last reference
}

void PageNotifications::on_view_destroyed(GtkWidget*, gpointer data) { static_cast<PageNotifications*>(data)->withdraw_all(); }

void PageNotifications::withdraw_all() {
  GApplication* application = g_application_get_default();
  for (auto& [id, notification] : shown_) {
    g_signal_handlers_disconnect_by_data(notification.get(), this);
    withdraw_notification(application, id);
    owners().erase(id);
  }
  shown_.clear();
}

}  // namespace tovra::shell::gtk

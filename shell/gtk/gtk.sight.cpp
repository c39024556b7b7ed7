// From the window's own events: mapped and unmapped (shown, hidden, or
// moved to another workspace), the minimized state, and the X server's
// visibility reports, which count only other windows as covering.
#include "gtk.sight.h"

#include <vector>

namespace tovra::shell::gtk {

WindowSight::WindowSight(GtkWindow* window) : window_(window) {
  gtk_widget_add_events(GTK_WIDGET(window), GDK_VISIBILITY_NOTIFY_MASK | GDK_STRUCTURE_MASK);
  g_signal_connect(window, "map-event", G_CALLBACK(on_map), this);
  g_signal_connect(window, "unmap-event", G_CALLBACK(on_unmap), this);
  g_signal_connect(window, "window-state-event", G_CALLBACK(on_state), this);
  g_signal_connect(window, "visibility-notify-event", G_CALLBACK(on_visibility), this);
}

WindowSight::~WindowSight() { g_signal_handlers_disconnect_by_data(window_, this); }

unsigned WindowSight::watch(std::function<void(bool)> watcher) {
  watchers_.emplace_back(++last_id_, std::move(watcher));
  return last_id_;
}

void WindowSight::unwatch(unsigned id) {
  std::erase_if(watchers_, [id](const auto& entry) { return entry.first == id; });
}

void WindowSight::update(bool mapped, bool minimized, bool covered) {
  bool before = seen();
  mapped_ = mapped;
  minimized_ = minimized;
  covered_ = covered;
  if (seen() == before) return;
  // A copy: a watcher may come or go meanwhile.
  auto watchers = watchers_;
  for (const auto& [id, watcher] : watchers) watcher(seen());
}

gboolean WindowSight::on_map(GtkWidget*, GdkEvent*, gpointer data) {
  auto* self = static_cast<WindowSight*>(data);
  // A window mapped again has not been told yet what covers it.
  self->update(true, self->minimized_, false);
  return FALSE;
}

gboolean WindowSight::on_unmap(GtkWidget*, GdkEvent*, gpointer data) {
  auto* self = static_cast<WindowSight*>(data);
  self->update(false, self->minimized_, self->covered_);
  return FALSE;
}

gboolean WindowSight::on_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  auto* self = static_cast<WindowSight*>(data);
  if (event->changed_mask & GDK_WINDOW_STATE_ICONIFIED)
    self->update(self->mapped_, event->new_window_state & GDK_WINDOW_STATE_ICONIFIED, self->covered_);
  return FALSE;
}

gboolean WindowSight::on_visibility(GtkWidget*, GdkEventVisibility* event, gpointer data) {
  auto* self = static_cast<WindowSight*>(data);
  self->update(self->mapped_, self->minimized_, event->state == GDK_VISIBILITY_FULLY_OBSCURED);
  return FALSE;
}

}  // namespace tovra::shell::gtk

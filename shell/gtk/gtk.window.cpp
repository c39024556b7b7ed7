// The shell's windows on GTK 3: creation, and GTK's signals heard as the
// window's events. GTK measures in logical (application) pixels; the portable
// interface speaks physical pixels, so every size and position crosses the
// window's integer scale factor (here, and in the commands and queries).
#include "gtk.window.h"

#include <cmath>

#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

#include "gtk.background.h"
#include "wkg.timeline.h"

namespace tovra::shell::gtk {

std::uint32_t to_physical(int logical, int scale) {
  return logical <= 0 ? 0u : static_cast<std::uint32_t>(logical) * static_cast<std::uint32_t>(scale);
}

namespace {

bool reports_window_positions(GdkDisplay* display) {
#ifdef GDK_WINDOWING_WAYLAND
  if (GDK_IS_WAYLAND_DISPLAY(display)) return false;
#endif
  (void)display;
  return true;
}

}  // namespace

GtkShellWindow::GtkShellWindow(const WindowOptions& options) : label_(options.label) {
  window_ = retain(GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL)));
  GtkWindow* w = window_.get();
  knows_position_ = reports_window_positions(gtk_widget_get_display(GTK_WIDGET(w)));
  gtk_window_set_title(w, options.title.c_str());
  gtk_window_set_decorated(w, options.decorations);
  // An undecorated X11 window gets a shadow only from a compositing window
  // manager; GTK 3 draws none itself without client-side decorations.
  width_ = static_cast<int>(std::lround(options.inner_size.width));
  height_ = static_cast<int>(std::lround(options.inner_size.height));
  gtk_window_set_default_size(w, width_, height_);
  if (options.min_inner_size) {
    GdkGeometry hints{};
    hints.min_width = static_cast<int>(std::lround(options.min_inner_size->width));
    hints.min_height = static_cast<int>(std::lround(options.min_inner_size->height));
    gtk_window_set_geometry_hints(w, nullptr, &hints, GDK_HINT_MIN_SIZE);
  }
  gtk_window_set_resizable(w, options.resizable);
  if (options.center) gtk_window_set_position(w, GTK_WIN_POS_CENTER);

  // A GtkLayout asks for no size of its own, so the views it places never
  // keep the window from shrinking below their current bounds.
  layout_ = GTK_LAYOUT(gtk_layout_new(nullptr, nullptr));
  gtk_container_add(GTK_CONTAINER(w), GTK_WIDGET(layout_));
  if (options.background) set_background(GTK_WIDGET(w), *options.background);

  sight_ = std::make_unique<WindowSight>(w);

  g_signal_connect(w, "configure-event", G_CALLBACK(on_configure), this);
  g_signal_connect(w, "window-state-event", G_CALLBACK(on_window_state), this);
  g_signal_connect(w, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(w, "focus-in-event", G_CALLBACK(on_focus_in), this);
  g_signal_connect(w, "focus-out-event", G_CALLBACK(on_focus_out), this);
  g_signal_connect(w, "notify::scale-factor", G_CALLBACK(on_scale_notify), this);
  g_signal_connect(w, "destroy", G_CALLBACK(on_destroy), this);
  watch_window_timeline(GTK_WIDGET(w));

  // Shown by the application once its services have restored the window:
  // GTK centres a window when it is first shown, with the size it has then.
  gtk_widget_show(GTK_WIDGET(layout_));
}

GtkShellWindow::~GtkShellWindow() {
  g_signal_handlers_disconnect_by_data(window_.get(), this);
  if (!destroyed_) gtk_widget_destroy(GTK_WIDGET(window_.get()));
}

int GtkShellWindow::scale() const { return gtk_widget_get_scale_factor(GTK_WIDGET(window_.get())); }

Status GtkShellWindow::alive() const {
  if (destroyed_) return fail("the window \"" + label_ + "\" is closed");
  return {};
}

static WindowEvent event_of(WindowEvent::Kind kind) {
  WindowEvent event{};
  event.kind = kind;
  return event;
}

PhysicalSize GtkShellWindow::physical(int width, int height) const {
  int s = scale();
  return PhysicalSize{to_physical(width, s), to_physical(height, s)};
}

Status GtkShellWindow::on_event(std::function<void(const WindowEvent&)> hook) {
  if (auto a = alive(); !a) return a;
  if (!hook) return fail("an empty event hook");
  hooks_.push_back(std::move(hook));
  return {};
}

void GtkShellWindow::emit(const WindowEvent& event) {
  // By index: a hook may register further hooks while it runs.
  for (std::size_t i = 0; i < hooks_.size(); ++i) {
    auto hook = hooks_[i];
    hook(event);
  }
}

gboolean GtkShellWindow::on_configure(GtkWidget*, GdkEventConfigure* event, gpointer data) {
  auto* self = static_cast<GtkShellWindow*>(data);
  bool resized = event->width != self->width_ || event->height != self->height_;
  bool moved = event->x != self->x_ || event->y != self->y_;
  self->width_ = event->width;
  self->height_ = event->height;
  self->x_ = event->x;
  self->y_ = event->y;
  if (self->unshown_size_ && !self->maximized_ && !self->fullscreen_ &&
      *self->unshown_size_ == std::pair{event->width, event->height})
    self->unshown_size_.reset();
  int s = self->scale();
  if (resized) {
    WindowEvent e = event_of(WindowEvent::Kind::resized);
    e.size = self->physical(event->width, event->height);
    self->emit(e);
  }
  // A compositor that keeps places to itself reports (0, 0): no move.
  if (moved && self->knows_position_) {
    WindowEvent e = event_of(WindowEvent::Kind::moved);
    e.position = PhysicalPosition{event->x * s, event->y * s};
    self->emit(e);
  }
  return FALSE;
}

gboolean GtkShellWindow::on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  auto* self = static_cast<GtkShellWindow*>(data);
  auto state = event->new_window_state;
  auto changed = event->changed_mask;
  if (changed & GDK_WINDOW_STATE_MAXIMIZED) {
    self->maximized_ = state & GDK_WINDOW_STATE_MAXIMIZED;
    if (!self->maximized_ && self->unshown_size_) {
      gtk_window_resize(self->window_.get(), self->unshown_size_->first, self->unshown_size_->second);
      self->unshown_size_.reset();
    }
  }
  if (changed & GDK_WINDOW_STATE_FULLSCREEN) self->fullscreen_ = state & GDK_WINDOW_STATE_FULLSCREEN;
  if (changed & GDK_WINDOW_STATE_ICONIFIED) {
    bool was_minimized = self->minimized_;
    self->minimized_ = state & GDK_WINDOW_STATE_ICONIFIED;
    // Minimizing and restoring change the visible client area without a
    // configure event; the hooks hear it as a resize.
    if (was_minimized != self->minimized_) {
      WindowEvent e = event_of(WindowEvent::Kind::resized);
      e.size = self->minimized_ ? PhysicalSize{} : self->physical(self->width_, self->height_);
      self->emit(e);
    }
  }
  return FALSE;
}

gboolean GtkShellWindow::on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  static_cast<GtkShellWindow*>(data)->emit(event_of(WindowEvent::Kind::close_requested));
  return FALSE;  // nothing vetoes: the window closes
}

gboolean GtkShellWindow::on_focus_in(GtkWidget*, GdkEvent*, gpointer data) {
  WindowEvent e = event_of(WindowEvent::Kind::focused);
  e.focused = true;
  static_cast<GtkShellWindow*>(data)->emit(e);
  return FALSE;
}

gboolean GtkShellWindow::on_focus_out(GtkWidget*, GdkEvent*, gpointer data) {
  WindowEvent e = event_of(WindowEvent::Kind::focused);
  e.focused = false;
  static_cast<GtkShellWindow*>(data)->emit(e);
  return FALSE;
}

void GtkShellWindow::on_scale_notify(GObject*, GParamSpec*, gpointer data) {
  auto* self = static_cast<GtkShellWindow*>(data);
  WindowEvent e = event_of(WindowEvent::Kind::scale_factor_changed);
  e.scale_factor = self->scale();
  self->emit(e);
}

void GtkShellWindow::on_destroy(GtkWidget*, gpointer data) {
  auto* self = static_cast<GtkShellWindow*>(data);
  self->destroyed_ = true;
  self->emit(event_of(WindowEvent::Kind::destroyed));
}

}  // namespace tovra::shell::gtk

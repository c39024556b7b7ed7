// The shell's windows on GTK 3. GTK measures in logical (application) pixels;
// the portable interface speaks physical pixels, so every size and position
// crosses the window's integer scale factor here.
#include "gtk.window.h"

#include <cmath>

#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

#include "gtk.background.h"
#include "wkg.timeline.h"

namespace tovra::shell::gtk {
namespace {

bool reports_window_positions(GdkDisplay* display) {
#ifdef GDK_WINDOWING_WAYLAND
  if (GDK_IS_WAYLAND_DISPLAY(display)) return false;
#endif
  (void)display;
  return true;
}

int to_logical(std::int64_t physical, int scale) {
  return static_cast<int>(std::lround(static_cast<double>(physical) / scale));
}

std::uint32_t to_physical(int logical, int scale) {
  return logical <= 0 ? 0u : static_cast<std::uint32_t>(logical) * static_cast<std::uint32_t>(scale);
}

PhysicalRect physical_rect(const GdkRectangle& r, int scale) {
  return PhysicalRect{{r.x * scale, r.y * scale}, {to_physical(r.width, scale), to_physical(r.height, scale)}};
}

Monitor describe(GdkMonitor* monitor) {
  GdkRectangle area, work_area;
  gdk_monitor_get_geometry(monitor, &area);
  gdk_monitor_get_workarea(monitor, &work_area);
  int scale = gdk_monitor_get_scale_factor(monitor);
  return Monitor{physical_rect(area, scale), physical_rect(work_area, scale), static_cast<double>(scale)};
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

Result<bool> GtkShellWindow::is_maximized() {
  if (auto a = alive(); !a) return Error{a.error()};
  return maximized_;
}
Result<bool> GtkShellWindow::is_minimized() {
  if (auto a = alive(); !a) return Error{a.error()};
  return minimized_;
}
Result<bool> GtkShellWindow::is_fullscreen() {
  if (auto a = alive(); !a) return Error{a.error()};
  return fullscreen_;
}
Result<bool> GtkShellWindow::is_visible() {
  if (auto a = alive(); !a) return Error{a.error()};
  return static_cast<bool>(gtk_widget_get_visible(GTK_WIDGET(window_.get())));
}

Result<PhysicalSize> GtkShellWindow::inner_size() {
  if (auto a = alive(); !a) return Error{a.error()};
  // A minimized window shows no client area.
  if (minimized_) return PhysicalSize{};
  return physical(width_, height_);
}

Result<PhysicalPosition> GtkShellWindow::outer_position() {
  if (auto a = alive(); !a) return Error{a.error()};
  if (!knows_position_) return fail("the compositor does not tell where windows are");
  if (gtk_widget_get_realized(GTK_WIDGET(window_.get()))) gtk_window_get_position(window_.get(), &x_, &y_);
  int s = scale();
  return PhysicalPosition{x_ * s, y_ * s};
}

Result<double> GtkShellWindow::scale_factor() {
  if (auto a = alive(); !a) return Error{a.error()};
  return static_cast<double>(scale());
}

Result<std::optional<Monitor>> GtkShellWindow::current_monitor() {
  if (auto a = alive(); !a) return Error{a.error()};
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_.get()));
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window_.get()));
  GdkMonitor* monitor = gdk_window ? gdk_display_get_monitor_at_window(display, gdk_window)
                                   : gdk_display_get_primary_monitor(display);
  if (!monitor && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
  if (!monitor) return std::optional<Monitor>{};
  return std::optional<Monitor>{describe(monitor)};
}

Result<std::vector<Monitor>> GtkShellWindow::available_monitors() {
  if (auto a = alive(); !a) return Error{a.error()};
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_.get()));
  std::vector<Monitor> monitors;
  for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i)
    monitors.push_back(describe(gdk_display_get_monitor(display, i)));
  return monitors;
}

Status GtkShellWindow::maximize() {
  if (auto a = alive(); !a) return a;
  // GTK sends a new size or place to the window manager when it next lays
  // the window out, but a maximize request at once. Sent in that order, the
  // window manager would take the old geometry as the one to restore to, so
  // the pending geometry goes out first.
  gtk_container_check_resize(GTK_CONTAINER(window_.get()));
  gtk_window_maximize(window_.get());
  maximized_ = true;
  return {};
}
Status GtkShellWindow::unmaximize() {
  if (auto a = alive(); !a) return a;
  gtk_window_unmaximize(window_.get());
  maximized_ = false;
  return {};
}
Status GtkShellWindow::minimize() {
  if (auto a = alive(); !a) return a;
  gtk_window_iconify(window_.get());
  minimized_ = true;
  return {};
}
Status GtkShellWindow::unminimize() {
  if (auto a = alive(); !a) return a;
  gtk_window_deiconify(window_.get());
  minimized_ = false;
  return {};
}
Status GtkShellWindow::show() {
  if (auto a = alive(); !a) return a;
  gtk_widget_show(GTK_WIDGET(window_.get()));
  return {};
}
Status GtkShellWindow::set_focus() {
  if (auto a = alive(); !a) return a;
  gtk_window_present(window_.get());
  return {};
}

Status GtkShellWindow::center() {
  if (auto a = alive(); !a) return a;
  auto monitor = current_monitor();
  if (!monitor || !*monitor) return fail("no monitor holds the window");
  int s = scale();
  const PhysicalRect& work = (*monitor)->work_area;
  x_ = to_logical(work.position.x + (static_cast<std::int64_t>(work.size.width) - width_ * s) / 2, s);
  y_ = to_logical(work.position.y + (static_cast<std::int64_t>(work.size.height) - height_ * s) / 2, s);
  gtk_window_move(window_.get(), x_, y_);
  return {};
}

Status GtkShellWindow::close() {
  if (auto a = alive(); !a) return a;
  gtk_window_close(window_.get());
  return {};
}

void GtkShellWindow::remember_press(const GdkEventButton& press) {
  last_press_ = Press{press.button, static_cast<int>(std::lround(press.x_root)),
                      static_cast<int>(std::lround(press.y_root)), press.time};
}

Status GtkShellWindow::start_dragging() {
  if (auto a = alive(); !a) return a;
  // Pages ask for the move through the command bridge, after the press has
  // travelled to the page and back, so there is no current GTK event. The
  // pointer may have moved meanwhile: the move starts from the press itself,
  // so that the window keeps the spot that was grabbed under the pointer.
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_.get()));
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
  if (!pointer) return fail("no pointer device");
  GdkModifierType mask{};
  gdk_device_get_state(pointer, gdk_screen_get_root_window(gdk_display_get_default_screen(display)), nullptr, &mask);
  // A move begun after the release would follow the pointer until the next press.
  if (!(mask & GDK_BUTTON1_MASK)) return fail("the primary button is not down");
  if (last_press_ && last_press_->button == GDK_BUTTON_PRIMARY) {
    gtk_window_begin_move_drag(window_.get(), GDK_BUTTON_PRIMARY, last_press_->x_root, last_press_->y_root,
                               last_press_->time);
    return {};
  }
  int x = 0, y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  gtk_window_begin_move_drag(window_.get(), GDK_BUTTON_PRIMARY, x, y, GDK_CURRENT_TIME);
  return {};
}

Status GtkShellWindow::set_size(PhysicalSize size) {
  if (auto a = alive(); !a) return a;
  if (size.width == 0 || size.height == 0) return fail("a window cannot be sized to nothing");
  int s = scale();
  width_ = to_logical(size.width, s);
  height_ = to_logical(size.height, s);
  gtk_window_resize(window_.get(), width_, height_);
  // GTK on Wayland returns from the maximized state to the size the window
  // showed when it was maximized; a size set just before, on a window already
  // shown, has not been shown yet and would be lost.
  if (!knows_position_) unshown_size_ = {width_, height_};
  return {};
}

Status GtkShellWindow::set_position(PhysicalPosition position) {
  if (auto a = alive(); !a) return a;
  int s = scale();
  x_ = to_logical(position.x, s);
  y_ = to_logical(position.y, s);
  gtk_window_move(window_.get(), x_, y_);
  return {};
}

Status GtkShellWindow::set_resizable(bool resizable) {
  if (auto a = alive(); !a) return a;
  gtk_window_set_resizable(window_.get(), resizable);
  return {};
}

Status GtkShellWindow::set_fullscreen(bool fullscreen) {
  if (auto a = alive(); !a) return a;
  if (fullscreen)
    gtk_window_fullscreen(window_.get());
  else
    gtk_window_unfullscreen(window_.get());
  fullscreen_ = fullscreen;
  return {};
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

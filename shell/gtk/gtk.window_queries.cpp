// The window's queries, answered from the state it last asked for or heard of,
// and the monitors they describe.
#include "gtk.window.h"

namespace tovra::shell::gtk {
namespace {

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

}  // namespace tovra::shell::gtk

// The window's commands, sent to the window manager; the window's state takes
// each at once, so that the next query answers with it applied.
#include <cmath>

#include "gtk.window.h"

namespace tovra::shell::gtk {
namespace {

int to_logical(std::int64_t physical, int scale) {
  return static_cast<int>(std::lround(static_cast<double>(physical) / scale));
}

}  // namespace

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

}  // namespace tovra::shell::gtk

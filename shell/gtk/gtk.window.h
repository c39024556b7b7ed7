// A top-level GtkWindow of the shell. It holds a GtkLayout that places the
// web views at pixel positions without letting their sizes stretch the window.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gtk.ptr.h"
#include "gtk.sight.h"
#include "tovra/shell/window.h"

namespace tovra::shell::gtk {

class GtkShellWindow final : public Window {
 public:
  // Not shown yet: the application shows it once its services have seen it.
  explicit GtkShellWindow(const WindowOptions& options);
  ~GtkShellWindow() override;
  GtkShellWindow(const GtkShellWindow&) = delete;
  GtkShellWindow& operator=(const GtkShellWindow&) = delete;

  const std::string& label() const override { return label_; }

  Result<bool> is_maximized() override;
  Result<bool> is_minimized() override;
  Result<bool> is_fullscreen() override;
  Result<bool> is_visible() override;
  Result<PhysicalSize> inner_size() override;
  Result<PhysicalPosition> outer_position() override;
  Result<double> scale_factor() override;
  Result<std::optional<Monitor>> current_monitor() override;
  Result<std::vector<Monitor>> available_monitors() override;

  Status maximize() override;
  Status unmaximize() override;
  Status minimize() override;
  Status unminimize() override;
  Status show() override;
  Status set_focus() override;
  Status center() override;
  Status close() override;
  Status start_dragging() override;
  Status set_size(PhysicalSize size) override;
  Status set_position(PhysicalPosition position) override;
  Status set_resizable(bool resizable) override;
  Status set_fullscreen(bool fullscreen) override;

  Status on_event(std::function<void(const WindowEvent&)> hook) override;

  // The last press of a mouse button in one of the window's views, from which
  // a move asked for by the page under it starts.
  void remember_press(const GdkEventButton& press);

  GtkWindow* gtk_window() const { return window_.get(); }
  WindowSight& sight() { return *sight_; }
  GtkLayout* layout() const { return layout_; }
  bool destroyed() const { return destroyed_; }
  int scale() const;

 private:
  static gboolean on_configure(GtkWidget*, GdkEventConfigure*, gpointer self);
  static gboolean on_window_state(GtkWidget*, GdkEventWindowState*, gpointer self);
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer self);
  static void on_scale_notify(GObject*, GParamSpec*, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);

  void emit(const WindowEvent& event);
  Status alive() const;
  PhysicalSize physical(int width, int height) const;

  std::string label_;
  GObjectPtr<GtkWindow> window_;  // our own reference; GTK owns the toplevel
  GtkLayout* layout_ = nullptr;   // owned by window_
  std::unique_ptr<WindowSight> sight_;
  std::vector<std::function<void(const WindowEvent&)>> hooks_;
  // Logical size and state as last requested or reported, so that a query
  // right after a command answers with the command applied even though the
  // window manager confirms it later.
  int width_ = 0, height_ = 0;
  int x_ = 0, y_ = 0;
  bool maximized_ = false, minimized_ = false, fullscreen_ = false;
  bool destroyed_ = false;
  // False where the compositor places windows and tells no client where
  // (Wayland): the position is then unknown, not (0, 0).
  bool knows_position_ = true;
  // On Wayland: a normal size asked for that the window has not shown yet,
  // to be applied when the window leaves the maximized state.
  std::optional<std::pair<int, int>> unshown_size_;
  struct Press {
    guint button = 0;
    int x_root = 0, y_root = 0;
    guint32 time = 0;
  };
  std::optional<Press> last_press_;
};

// A logical length in physical pixels at an integer scale; 0 for a length of
// nothing or less.
std::uint32_t to_physical(int logical, int scale);

}  // namespace tovra::shell::gtk

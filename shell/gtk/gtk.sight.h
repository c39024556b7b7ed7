// Whether anyone can see a top-level window: shown, not minimized, and not
// wholly covered by other windows.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <utility>
#include <vector>

namespace tovra::shell::gtk {

// The X server says when a window is wholly covered (without a compositing
// manager, which draws every window off screen and so reports none as
// covered); Wayland tells nothing of the kind, and a window there counts as
// seen whenever it is shown.
class WindowSight {
 public:
  // Before the window is realized: the covering reports must be asked for
  // when its native window is made.
  explicit WindowSight(GtkWindow* window);
  ~WindowSight();
  WindowSight(const WindowSight&) = delete;
  WindowSight& operator=(const WindowSight&) = delete;

  bool seen() const { return mapped_ && !minimized_ && !covered_; }
  // Calls `watcher` with the new answer whenever it changes, until unwatch
  // is given the number it returns.
  unsigned watch(std::function<void(bool seen)> watcher);
  void unwatch(unsigned id);

 private:
  static gboolean on_map(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_unmap(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_state(GtkWidget*, GdkEventWindowState*, gpointer self);
  static gboolean on_visibility(GtkWidget*, GdkEventVisibility*, gpointer self);
  void update(bool mapped, bool minimized, bool covered);

  GtkWindow* window_;
  // A window that has not been shown yet counts as seen: the shell shows
  // each window once its views are in place, and they start as usual.
  bool mapped_ = true, minimized_ = false, covered_ = false;
  std::vector<std::pair<unsigned, std::function<void(bool)>>> watchers_;
  unsigned last_id_ = 0;
};

}  // namespace tovra::shell::gtk

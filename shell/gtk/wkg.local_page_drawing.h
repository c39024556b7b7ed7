// How a view draws the shell's own pages: without compositing on a machine
// without a GPU, and not at all while its window cannot be seen.
#pragma once

#include <webkit2/webkit2.h>

#include "gtk.sight.h"

namespace tovra::shell::gtk {

// Follows the view's loads: a page of the local page origin counts from the
// start of its load until another origin's load starts, so that the next
// page is drawn the engine's usual way from its first frame.
//
// A local page is drawn without compositing only once it has stayed a few
// seconds: the connection page normally leaves within a second, and drawn
// without compositing its first frame (all painted on the page's main
// thread) comes later, and the ping with it.
class LocalPageDrawing {
 public:
  // `composite_others`: whether pages of other origins are composited (the
  // view's own setting). `pause_unseen`: while `sight` says nobody can see
  // the window, a local page is hidden from the engine, which then draws
  // nothing and holds its motions, as for a minimized window; scripts and
  // timers run on. (The engine has no other way to hear of a covered window.)
  LocalPageDrawing(WebKitWebView* view, WindowSight& sight, bool composite_others, bool pause_unseen);
  ~LocalPageDrawing();
  LocalPageDrawing(const LocalPageDrawing&) = delete;
  LocalPageDrawing& operator=(const LocalPageDrawing&) = delete;

 private:
  static void on_uri(GObject*, GParamSpec*, gpointer self);
  void update();
  void flatten(bool flat);

  WebKitWebView* view_;
  WindowSight& sight_;
  bool pause_unseen_;
  bool flatten_local_ = false;  // local pages that stay are drawn without compositing
  WebKitHardwareAccelerationPolicy composited_;  // the view's own policy, for other pages
  bool flat_ = false;
  guint flatten_timer_ = 0;
  unsigned watch_ = 0;
  bool local_ = false;
  bool hidden_ = false;
  bool had_focus_ = false;  // the view had the keyboard focus when it was hidden
};

}  // namespace tovra::shell::gtk

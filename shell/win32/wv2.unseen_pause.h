// The shell's own pages in a view hold their motions while the window is
// minimized.
#pragma once

#include <memory>

#include "win32.window.h"
#include "wv2.com.h"

namespace tovra::shell::wv2 {

// WebView2 goes on drawing a view whose window is minimized: the view, a
// child window, is not told. Hiding it (put_IsVisible) would make the
// engine run the page's timers less often, and the connection page's
// retries run on timers; so the page is told instead: a style that holds
// every motion and transition goes in while the window is minimized and a
// local page shows, and comes out when the window is restored. Scripts and
// timers run on; pages of other origins are never touched.
class UnseenPause {
 public:
  // Watches the window's state while `alive` holds true.
  UnseenPause(win32::Win32ShellWindow& window, std::shared_ptr<bool> alive);
  // The engine's view now showing the pages (null: none, the engine is gone).
  void watch(ICoreWebView2* view);

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace tovra::shell::wv2

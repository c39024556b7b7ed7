// Which of a view's loads carry a secret (an address the program asked for as
// secret, and wherever that redirects), kept in one record for the two who ask:
// the page-load watcher, of the load in progress, and the crash recovery, of the
// page on screen.
#pragma once

#include <webkit2/webkit2.h>

#include "tovra/shell/webview.h"

namespace tovra::shell::gtk {

class SecretLoads {
 public:
  // navigate() is about to start a load; called before the load call, whose
  // start may be reported before it returns.
  void navigation_asked(AddressSecrecy secrecy) { next_ = secrecy == AddressSecrecy::secret; }

  // Every event of the view's "load-changed" signal. A redirect reports no new
  // start, so the redirected load keeps the secrecy it began with.
  void load_changed(WebKitLoadEvent event) {
    if (event == WEBKIT_LOAD_STARTED) {
      loading_ = next_;
      next_ = false;
      // The page on screen is still the earlier one until the new one
      // commits, and a secret load counts from its start.
      if (loading_) on_screen_ = true;
    }
    if (event == WEBKIT_LOAD_COMMITTED) on_screen_ = loading_;
  }

  // The main frame's current load began as a secret navigation.
  bool load_in_progress() const { return loading_; }
  // The page on screen, or the one asked for and not started yet, came from a
  // secret navigation.
  bool page_on_screen() const { return on_screen_ || next_; }

 private:
  bool next_ = false;       // the next load to start was asked for as secret
  bool loading_ = false;    // the current load was
  bool on_screen_ = false;  // the page on screen came from such a load
};

}  // namespace tovra::shell::gtk

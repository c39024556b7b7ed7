// A view whose first page waits for another view's first page: on a machine
// with few cores, the page that the start waits for then has the processor
// to itself while its web process starts.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>

#include "gtk.ptr.h"

namespace tovra::shell::gtk {

class FirstPageWait {
 public:
  // Calls `start` once, with what ended the wait: when the load `leader`
  // has in progress ends (finished or failed), when its web process ends,
  // when the leader is destroyed, or after a few seconds whatever happens,
  // so that the waiting page always comes.
  FirstPageWait(WebKitWebView* leader, std::function<void(const char* after)> start);
  ~FirstPageWait();
  FirstPageWait(const FirstPageWait&) = delete;
  FirstPageWait& operator=(const FirstPageWait&) = delete;

 private:
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static void on_process_ended(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);
  void go(const char* after);

  GObjectPtr<WebKitWebView> leader_;
  std::function<void(const char*)> start_;
  guint timer_ = 0;
};

}  // namespace tovra::shell::gtk

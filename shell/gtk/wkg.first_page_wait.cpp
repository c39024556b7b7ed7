// Measured on a 2-core machine without a GPU: two web processes starting at
// once take each other's processor, and the content view's connection page
// was ready ~140 ms later than alone.
#include "wkg.first_page_wait.h"

namespace tovra::shell::gtk {
namespace {
constexpr guint kPatienceSeconds = 3;
}  // namespace

FirstPageWait::FirstPageWait(WebKitWebView* leader, std::function<void(const char*)> start)
    : leader_(retain(leader)), start_(std::move(start)) {
  g_signal_connect(leader, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(leader, "web-process-terminated", G_CALLBACK(on_process_ended), this);
  g_signal_connect(leader, "destroy", G_CALLBACK(on_destroy), this);
  timer_ = g_timeout_add_seconds(kPatienceSeconds, [](gpointer self) -> gboolean {
    auto* wait = static_cast<FirstPageWait*>(self);
    wait->timer_ = 0;
    wait->go("waiting 3 s");
    return G_SOURCE_REMOVE;
  }, this);
}

FirstPageWait::~FirstPageWait() {
  if (timer_) g_source_remove(timer_);
  if (leader_) g_signal_handlers_disconnect_by_data(leader_.get(), this);
}

// A failed load ends with "finished" too.
void FirstPageWait::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  if (event == WEBKIT_LOAD_FINISHED) static_cast<FirstPageWait*>(self)->go("the other page's load");
}

void FirstPageWait::on_process_ended(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self) {
  static_cast<FirstPageWait*>(self)->go("the other page's web process ended");
}

// The other view goes with its window, or on its own: nothing to wait for.
void FirstPageWait::on_destroy(GtkWidget*, gpointer self) { static_cast<FirstPageWait*>(self)->go("the other view went"); }

void FirstPageWait::go(const char* after) {
  if (!leader_) return;
  if (timer_) g_source_remove(timer_);
  timer_ = 0;
  g_signal_handlers_disconnect_by_data(leader_.get(), this);
  leader_.reset();
  auto start = std::move(start_);
  start(after);
}

}  // namespace tovra::shell::gtk

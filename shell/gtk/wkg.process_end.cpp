// WebKit restarts nothing when a view's web process ends (killed, out of
// memory, crashed): the view keeps its last frame until it is sent somewhere.
#include "wkg.process_end.h"

#include <utility>

namespace tovra::shell::gtk {
namespace {

ProcessEndReason reason_of(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED: return ProcessEndReason::crashed;
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT: return ProcessEndReason::out_of_memory;
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API: return ProcessEndReason::ended_by_request;
  }
  return ProcessEndReason::crashed;
}

}  // namespace

ProcessEndWatch::ProcessEndWatch(WebKitWebView* view, std::function<void(const ProcessGone&)> report)
    : view_(view), report_(std::move(report)) {
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_terminated), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
}

ProcessEndWatch::~ProcessEndWatch() { g_signal_handlers_disconnect_by_data(view_, this); }

void ProcessEndWatch::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* self = static_cast<ProcessEndWatch*>(data);
  // A redirect of the secret load reports no new start: its page stays secret.
  if (event == WEBKIT_LOAD_STARTED) {
    if (self->secret_ == Secret::requested) self->secret_ = Secret::shown;
    else if (self->secret_ == Secret::shown) self->secret_ = Secret::leaving;
  }
  if (event == WEBKIT_LOAD_COMMITTED && self->secret_ == Secret::leaving) self->secret_ = Secret::none;
}

void ProcessEndWatch::on_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
  auto* self = static_cast<ProcessEndWatch*>(data);
  const char* uri = webkit_web_view_get_uri(view);
  self->report_(ProcessGone{uri ? uri : "", self->secret_ != Secret::none, reason_of(reason)});
}

}  // namespace tovra::shell::gtk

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

ProcessEndWatch::ProcessEndWatch(WebKitWebView* view, const SecretLoads& secrets,
                                 std::function<void(const ProcessGone&)> report)
    : view_(view), secrets_(secrets), report_(std::move(report)) {
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_terminated), this);
}

ProcessEndWatch::~ProcessEndWatch() { g_signal_handlers_disconnect_by_data(view_, this); }

void ProcessEndWatch::on_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
  auto* self = static_cast<ProcessEndWatch*>(data);
  const char* uri = webkit_web_view_get_uri(view);
  self->report_(ProcessGone{uri ? uri : "", self->secrets_.page_on_screen(), reason_of(reason)});
}

}  // namespace tovra::shell::gtk

// WebKitGTK has no call that only connects; what does is the start of a
// load: before the load asks its navigation policy, the engine has the
// network process resolve the host and open the connection (TCP and TLS)
// that the load's request would use. So a view of the same web process
// starts a load of the origin and refuses every navigation: the engine
// connects, the refused load sends nothing, and the view is dropped once
// the load is refused. The connection stays in the network process's pool,
// where any later request to that origin takes it, and the engine closes it
// when it stays idle.
#include "wkg.preconnect.h"

#include "gtk.ptr.h"
#include "wkg.timeline.h"

namespace tovra::shell::gtk {
namespace {

gboolean refuse_and_drop(WebKitWebView* probe, WebKitPolicyDecision* decision, WebKitPolicyDecisionType,
                         gpointer) {
  webkit_policy_decision_ignore(decision);
  // Not from inside its own signal.
  g_idle_add_full(G_PRIORITY_DEFAULT, [](gpointer view) -> gboolean {
    g_object_unref(view);
    return G_SOURCE_REMOVE;
  }, probe, nullptr);
  g_signal_handlers_disconnect_by_func(probe, reinterpret_cast<gpointer>(refuse_and_drop), nullptr);
  return TRUE;
}

}  // namespace

void preconnect(WebKitWebView* view, const std::string& origin) {
  if (origin.empty()) return;
  // Related, so that it borrows the view's web process instead of starting
  // one of its own.
  auto* probe = WEBKIT_WEB_VIEW(g_object_ref_sink(webkit_web_view_new_with_related_view(view)));
  watch_view_timeline(probe, nullptr, "preconnect");
  g_signal_connect(probe, "decide-policy", G_CALLBACK(refuse_and_drop), nullptr);
  webkit_web_view_load_uri(probe, (origin + "/").c_str());
}

}  // namespace tovra::shell::gtk

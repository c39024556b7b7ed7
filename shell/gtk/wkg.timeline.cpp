// Start-up marks from GTK's and WebKit's signals, and the page timing that a
// page reports as it is left (the page's clock is the wall clock; it is
// turned into the monotonic one on arrival).
#include "wkg.timeline.h"

#include <cstdint>
#include <cstdlib>
#include <sstream>

#include "gtk.ptr.h"
#include "tovra/timeline.h"
#include "wkg.user_scripts.h"

namespace tovra::shell::gtk {
namespace {

constexpr const char* kWorld = "tovra-timeline";
constexpr const char* kHandler = "tovraTimeline";

// Isolated world, top frame: as the page goes, its own timing, one
// "<wall-clock ms> <name>" a line. Times of 0 did not happen.
constexpr const char* kPageTiming = R"JS((() => {
  'use strict';
  const handler = window.webkit.messageHandlers.tovraTimeline;
  addEventListener('pagehide', () => {
    const origin = performance.timeOrigin;
    const lines = [];
    const add = (name, at) => { if (at > 0) lines.push((origin + at).toFixed(3) + ' ' + name); };
    const page = location.href;
    const navigation = performance.getEntriesByType('navigation')[0];
    if (navigation) {
      add('page response start ' + page, navigation.responseStart);
      add('page DOMContentLoaded ' + page, navigation.domContentLoadedEventStart);
      add('page load event ' + page, navigation.loadEventStart);
    }
    for (const entry of performance.getEntriesByType('resource')) {
      if (entry.initiatorType !== 'fetch') continue;
      add('page fetch started ' + entry.name, entry.startTime);
      add('page fetch answered ' + entry.name, entry.responseEnd);
    }
    handler.postMessage(lines.join('\n'));
  });
})();)JS";

// What the marks of one view need: its label and the address of the
// navigation last asked for, which the engine's load start does not give yet
// (the view's address is still the old page's when a page navigates itself).
struct ViewMarks {
  std::string label;
  std::string asked;
};

ViewMarks& marks_of(gpointer data) { return *static_cast<ViewMarks*>(data); }

void mark_view(const ViewMarks& marks, const char* event, const char* address) {
  timeline_mark(marks.label + " " + event + " " + (address ? address : ""));
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto& marks = marks_of(data);
  if (event == WEBKIT_LOAD_STARTED) {
    mark_view(marks, "load started", marks.asked.empty() ? webkit_web_view_get_uri(view) : marks.asked.c_str());
    marks.asked.clear();
  }
  if (event == WEBKIT_LOAD_COMMITTED) mark_view(marks, "load committed", webkit_web_view_get_uri(view));
  if (event == WEBKIT_LOAD_FINISHED) mark_view(marks, "load finished", webkit_web_view_get_uri(view));
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  auto& marks = marks_of(data);
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* address = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    marks.asked = address ? address : "";
    mark_view(marks, "navigation asked", address);
  } else if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    if (webkit_response_policy_decision_is_main_frame_main_resource(response))
      mark_view(marks, "response", webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response)));
  }
  return FALSE;  // the view's own handlers decide
}

void on_page_timing(WebKitUserContentManager*, WebKitJavascriptResult* message, gpointer data) {
  JSCValue* value = webkit_javascript_result_get_js_value(message);
  if (!jsc_value_is_string(value)) return;
  GCharPtr text(jsc_value_to_string(value));
  // The offset between the two clocks, read back to back.
  const std::int64_t now_ns = monotonic_ns();
  const double now_wall_ms = static_cast<double>(g_get_real_time()) / 1000.0;
  std::istringstream lines(text ? text.get() : "");
  for (std::string line; std::getline(lines, line);) {
    const auto space = line.find(' ');
    if (space == std::string::npos) continue;
    char* end = nullptr;
    const double wall_ms = std::strtod(line.c_str(), &end);
    if (end != line.c_str() + space) continue;
    const auto at_ns = now_ns - static_cast<std::int64_t>((now_wall_ms - wall_ms) * 1e6);
    timeline().mark(marks_of(data).label + line.substr(space), at_ns);
  }
}

}  // namespace

void watch_window_timeline(GtkWidget* window) {
  if (!timeline_on()) return;
  // Once each: the handler goes with its first call.
  auto first = +[](GtkWidget* w, gpointer, gpointer name) -> gboolean {
    timeline_mark(static_cast<const char*>(name));
    g_signal_handlers_disconnect_matched(w, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, name);
    return FALSE;
  };
  g_signal_connect(window, "map-event", G_CALLBACK(first), const_cast<char*>("window mapped"));
  g_signal_connect(window, "draw", G_CALLBACK(first), const_cast<char*>("window drawn"));
}

void watch_context_timeline(WebKitWebContext* context) {
  if (!timeline_on()) return;
  timeline_mark("web context created");
  g_signal_connect(context, "initialize-web-extensions",
                   G_CALLBACK(+[](WebKitWebContext*, gpointer) { timeline_mark("web process launching"); }), nullptr);
}

void watch_view_timeline(WebKitWebView* view, WebKitUserContentManager* content, const std::string& label) {
  if (!timeline_on()) return;
  timeline_mark("view created " + label);
  auto* marks = new ViewMarks{label, {}};
  g_object_set_data_full(G_OBJECT(view), "tovra-timeline", marks, +[](gpointer data) { delete &marks_of(data); });
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), marks);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), marks);
  if (!content) return;
  // A copy of its own, which goes with the content manager.
  g_signal_connect_data(content, "script-message-received::tovraTimeline", G_CALLBACK(on_page_timing),
                        new ViewMarks{label, {}}, +[](gpointer data, GClosure*) { delete &marks_of(data); },
                        GConnectFlags{});
  webkit_user_content_manager_register_script_message_handler_in_world(content, kHandler, kWorld);
  add_top_frame_script(content, kPageTiming, kWorld);
}

}  // namespace tovra::shell::gtk

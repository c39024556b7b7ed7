// The top frame's link clicks: the isolated world's script and the view's end.
#include "wkg.top_frame_links.h"

#include "gtk.ptr.h"
#include "wkg.user_scripts.h"

namespace tovra::shell::gtk {
namespace {

constexpr const char* kWorld = "tovra-links";
constexpr const char* kHandler = "tovraLink";

// Top frame only, in a world of its own: the page can neither see the handler
// nor stop this listener, which is the first on the window's capture path.
// A link counts when it navigates this document's frame (no target, or one
// that names this frame); the first link on the event's path is the one the
// click follows. Clicks that the document's own script makes count too.
constexpr const char* kScript = R"JS((() => {
  'use strict';
  const handler = window.webkit.messageHandlers.tovraLink;
  const inThisFrame = (target) => ['', '_self', '_top', '_parent'].includes(target.toLowerCase());
  const link = (node) => {
    if ((node instanceof HTMLAnchorElement || node instanceof HTMLAreaElement) && node.hasAttribute('href'))
      return { href: node.href, target: node.target, download: node.hasAttribute('download') };
    if (node instanceof SVGAElement && node.href.baseVal)
      return { href: new URL(node.href.baseVal, node.baseURI).href, target: node.target.baseVal, download: false };
    return null;
  };
  addEventListener('click', (event) => {
    for (const node of event.composedPath()) {
      const found = link(node);
      if (!found) continue;
      const base = document.querySelector('base[target]');
      if (!inThisFrame(found.target || (base ? base.target : ''))) return;
      handler.postMessage({ href: found.href, download: found.download });
      setTimeout(() => handler.postMessage(null), 0);
      return;
    }
  }, true);
})();)JS";

}  // namespace

TopFrameLinks::TopFrameLinks(WebKitUserContentManager* manager) : manager_(manager) {
  webkit_user_content_manager_register_script_message_handler_in_world(manager_, kHandler, kWorld);
  g_signal_connect(manager_, "script-message-received::tovraLink", G_CALLBACK(on_message), this);
  add_top_frame_script(manager_, kScript, kWorld);
}

TopFrameLinks::~TopFrameLinks() { g_signal_handlers_disconnect_by_data(manager_, this); }

TopFrameLinks::Click TopFrameLinks::take(std::string_view uri) {
  Click click;
  if (following_ && following_->href == uri) click = {true, following_->download};
  following_.reset();
  return click;
}

void TopFrameLinks::on_message(WebKitUserContentManager*, WebKitJavascriptResult* message, gpointer data) {
  auto* self = static_cast<TopFrameLinks*>(data);
  JSCValue* value = webkit_javascript_result_get_js_value(message);
  self->following_.reset();
  if (!jsc_value_is_object(value)) return;  // the click is over
  GObjectPtr<JSCValue> href(jsc_value_object_get_property(value, "href"));
  GObjectPtr<JSCValue> download(jsc_value_object_get_property(value, "download"));
  if (!href || !jsc_value_is_string(href.get())) return;
  GCharPtr text(jsc_value_to_string(href.get()));
  if (text) self->following_ = Link{text.get(), download && jsc_value_to_boolean(download.get())};
}

}  // namespace tovra::shell::gtk

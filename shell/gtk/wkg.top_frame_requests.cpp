// The top frame's announcements of its feature requests: the wrapper in the
// page's world, the relay in an isolated world, and the view's bookkeeping.
#include "wkg.top_frame_requests.h"

#include <algorithm>

#include "gtk.ptr.h"
#include "wkg.user_scripts.h"

namespace tovra::shell::gtk {
namespace {

constexpr const char* kWorld = "tovra-requests";
constexpr const char* kHandler = "tovraRequest";

// Top frame, page world, before the page's scripts. A call announces itself
// and, once it has settled, its end. A notification announces itself once
// made, so that a constructor that throws leaves no announcement behind.
constexpr const char* kWrapper = R"JS((() => {
  'use strict';
  let next = 0;
  const say = (kind, id, done) =>
    document.dispatchEvent(new CustomEvent('tovra-request', { detail: JSON.stringify({ kind, id, done }) }));
  const wrap = (proto, name, kind) => {
    const original = proto && proto[name];
    if (typeof original !== 'function') return;
    Object.defineProperty(proto, name, { configurable: true, writable: true, value: {
      [name](...args) {
        const id = ++next;
        say(kind, id, false);
        let result;
        try { result = Reflect.apply(original, this, args); } catch (error) { say(kind, id, true); throw error; }
        Promise.resolve(result).then(() => say(kind, id, true), () => say(kind, id, true));
        return result;
      } }[name] });
  };
  if (window.MediaDevices) {
    wrap(MediaDevices.prototype, 'getUserMedia', 'media');
    wrap(MediaDevices.prototype, 'getDisplayMedia', 'media');
  }
  if (window.Clipboard) {
    wrap(Clipboard.prototype, 'read', 'clipboard');
    wrap(Clipboard.prototype, 'readText', 'clipboard');
  }
  if (typeof window.Notification === 'function') {
    const original = window.Notification;
    window.Notification = new Proxy(original, {
      construct(target, args, newTarget) {
        const made = Reflect.construct(target, args, newTarget === window.Notification ? target : newTarget);
        say('notification', ++next, false);
        return made;
      },
    });
  }
})();)JS";

// Top frame only, in a world of its own: a frame of another origin cannot
// reach the top document to announce anything, and the address is read
// where the page cannot change it.
constexpr const char* kRelay = R"JS((() => {
  'use strict';
  const handler = window.webkit.messageHandlers.tovraRequest;
  document.addEventListener('tovra-request', (event) => {
    let call;
    try { call = JSON.parse(String(event.detail)); } catch { return; }
    if (!call || typeof call.kind !== 'string' || typeof call.id !== 'number') return;
    handler.postMessage({ kind: call.kind, id: call.id, done: call.done === true, address: location.href });
  });
})();)JS";

std::optional<RequestKind> kind_of(const std::string& name) {
  if (name == "media") return RequestKind::media;
  if (name == "notification") return RequestKind::notification;
  if (name == "clipboard") return RequestKind::clipboard;
  return std::nullopt;
}

}  // namespace

TopFrameRequests::TopFrameRequests(WebKitUserContentManager* manager) : manager_(manager) {
  webkit_user_content_manager_register_script_message_handler_in_world(manager_, kHandler, kWorld);
  g_signal_connect(manager_, "script-message-received::tovraRequest", G_CALLBACK(on_message), this);
  add_top_frame_script(manager_, kWrapper, nullptr);
  add_top_frame_script(manager_, kRelay, kWorld);
}

TopFrameRequests::~TopFrameRequests() { g_signal_handlers_disconnect_by_data(manager_, this); }

std::optional<std::string> TopFrameRequests::take(RequestKind kind) {
  auto found = std::find_if(pending_.begin(), pending_.end(), [kind](const Call& c) { return c.kind == kind; });
  if (found == pending_.end()) return std::nullopt;
  std::string address = std::move(found->address);
  pending_.erase(found);
  return address;
}

void TopFrameRequests::on_message(WebKitUserContentManager*, WebKitJavascriptResult* message, gpointer data) {
  auto* self = static_cast<TopFrameRequests*>(data);
  JSCValue* value = webkit_javascript_result_get_js_value(message);
  if (!jsc_value_is_object(value)) return;
  auto read = [value](const char* name) { return GObjectPtr<JSCValue>(jsc_value_object_get_property(value, name)); };
  auto kind_value = read("kind"), id_value = read("id"), done_value = read("done"), address_value = read("address");
  if (!kind_value || !jsc_value_is_string(kind_value.get()) || !id_value || !jsc_value_is_number(id_value.get()))
    return;
  GCharPtr kind_text(jsc_value_to_string(kind_value.get()));
  auto kind = kind_of(kind_text ? kind_text.get() : "");
  if (!kind) return;
  double id = jsc_value_to_double(id_value.get());
  if (done_value && jsc_value_to_boolean(done_value.get())) {
    // The call has settled: a request it made has been answered, or it made none.
    std::erase_if(self->pending_, [&](const Call& c) { return c.kind == *kind && c.id == id; });
    return;
  }
  GCharPtr address(address_value ? jsc_value_to_string(address_value.get()) : nullptr);
  self->pending_.push_back({*kind, id, address ? address.get() : ""});
  // A page that announces without ever asking keeps no more than a handful.
  while (self->pending_.size() > 64) self->pending_.pop_front();
}

}  // namespace tovra::shell::gtk

// The command bridge's two scripts and its native end.
#include "wkg.bridge.h"

#include "tovra/shell/drag_regions_script.h"

#include "gtk.ptr.h"
#include "wkg.user_scripts.h"

namespace tovra::shell::gtk {
namespace {

constexpr const char* kWorld = "tovra-bridge";
constexpr const char* kHandler = "tovraIpc";

// Runs in the page's own world, top frame only, before the page's scripts:
// the page's end of the bridge.
constexpr const char* kPageShim = R"JS((() => {
  'use strict';
  const doc = document;
  const pending = new Map();
  let next = 0;
  doc.addEventListener('tovra-ipc-response', (event) => {
    let answer;
    try { answer = JSON.parse(String(event.detail)); } catch { return; }
    const call = pending.get(answer.id);
    if (!call) return;
    pending.delete(answer.id);
    if (answer.ok) call.resolve(answer.value); else call.reject(new Error(answer.error));
  });
  const invoke = (cmd, args) => new Promise((resolve, reject) => {
    const id = ++next;
    let detail;
    try { detail = JSON.stringify({ id, cmd: String(cmd), args: args === undefined ? {} : args }); }
    catch (error) { reject(error); return; }
    pending.set(id, { resolve, reject });
    doc.dispatchEvent(new CustomEvent('tovra-ipc-request', { detail }));
  });
  Object.defineProperty(window, '__TOVRA_IPC__', {
    value: Object.freeze({ invoke }), writable: false, configurable: false, enumerable: false,
  });
})();)JS";

// Runs in the isolated world, top frame only. Its globals, `location`
// included, are out of the page's reach.
constexpr const char* kIsolatedRelay = R"JS((() => {
  'use strict';
  const top = window === window.top;
  const handler = window.webkit.messageHandlers.tovraIpc;
  const answer = (body) =>
    document.dispatchEvent(new CustomEvent('tovra-ipc-response', { detail: JSON.stringify(body) }));
  document.addEventListener('tovra-ipc-request', (event) => {
    let call;
    try { call = JSON.parse(String(event.detail)); } catch { return; }
    if (!call || typeof call.id !== 'number' || typeof call.cmd !== 'string') return;
    const message = { command: call.cmd, args: JSON.stringify(call.args ?? null), address: location.href, top };
    handler.postMessage(message).then(
      (value) => answer({ id: call.id, ok: true, value }),
      (error) => answer({ id: call.id, ok: false, error: String(error && error.message !== undefined ? error.message : error) }));
  });
})();)JS";

std::string string_property(JSCValue* object, const char* name) {
  auto value = adopt(jsc_value_object_get_property(object, name));
  if (!value || !jsc_value_is_string(value.get())) return {};
  GCharPtr text(jsc_value_to_string(value.get()));
  return text ? text.get() : "";
}

}  // namespace

CommandBridge::CommandBridge(WebKitUserContentManager* manager, BridgeReceiver receiver, bool drag_regions)
    : manager_(manager), receiver_(std::move(receiver)) {
  webkit_user_content_manager_register_script_message_handler_with_reply(manager_, kHandler, kWorld);
  g_signal_connect(manager_, "script-message-with-reply-received::tovraIpc", G_CALLBACK(on_message), this);
  add_top_frame_script(manager_, kPageShim, nullptr);
  if (drag_regions) add_top_frame_script(manager_, kDragRegionsScript, nullptr);
  add_top_frame_script(manager_, kIsolatedRelay, kWorld);
}

CommandBridge::~CommandBridge() { g_signal_handlers_disconnect_by_data(manager_, this); }

gboolean CommandBridge::on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                   gpointer data) {
  auto* self = static_cast<CommandBridge*>(data);
  if (!jsc_value_is_object(message)) {
    webkit_script_message_reply_return_error_message(reply, "malformed bridge message");
    return TRUE;
  }
  BridgeCall call;
  call.command = string_property(message, "command");
  call.arguments_json = string_property(message, "args");
  call.page_address = string_property(message, "address");
  auto top = adopt(jsc_value_object_get_property(message, "top"));
  call.from_main_frame = top && jsc_value_is_boolean(top.get()) && jsc_value_to_boolean(top.get());

  Result<std::string> result = self->receiver_(call);
  if (!result) {
    webkit_script_message_reply_return_error_message(reply, result.error().c_str());
    return TRUE;
  }
  const std::string& json = result.value().empty() ? std::string("null") : result.value();
  JSCContext* context = jsc_value_get_context(message);
  auto value = adopt(jsc_value_new_from_json(context, json.c_str()));
  if (jsc_context_get_exception(context)) jsc_context_clear_exception(context);
  if (!value || jsc_value_is_undefined(value.get())) {
    webkit_script_message_reply_return_error_message(reply, "the command's result is not JSON");
    return TRUE;
  }
  webkit_script_message_reply_return_value(reply, value.get());
  return TRUE;
}

}  // namespace tovra::shell::gtk

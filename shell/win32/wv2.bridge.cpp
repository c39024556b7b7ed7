// The page's end talks through window.chrome.webview: it posts each call as
// a JSON message and takes the answer from the engine's message event. The
// caller's address is the engine's own (the message's source), never the
// page's word.
#include "wv2.bridge.h"

#include "tovra/shell/drag_regions_script.h"

#include <nlohmann/json.hpp>

namespace tovra::shell::wv2 {
namespace {

constexpr const char* kPageEnd = R"JS((() => {
  'use strict';
  const webview = window.chrome && window.chrome.webview;
  if (!webview) return;
  const pending = new Map();
  let next = 0;
  webview.addEventListener('message', (event) => {
    const answer = event.data;
    if (!answer || typeof answer !== 'object' || answer.tovraIpc !== true) return;
    const call = pending.get(answer.id);
    if (!call) return;
    pending.delete(answer.id);
    if (answer.ok) call.resolve(answer.value); else call.reject(new Error(answer.error));
  });
  const invoke = (cmd, args) => new Promise((resolve, reject) => {
    const id = ++next;
    let message;
    try { message = JSON.stringify({ tovraIpc: true, id, cmd: String(cmd), args: args === undefined ? {} : args }); }
    catch (error) { reject(error); return; }
    pending.set(id, { resolve, reject });
    webview.postMessage(JSON.parse(message));
  });
  Object.defineProperty(window, '__TOVRA_IPC__', {
    value: Object.freeze({ invoke }), writable: false, configurable: false, enumerable: false,
  });
})();)JS";

}  // namespace

std::string top_level_only(const std::string& script) {
  // `window.top` cannot be replaced by a page, and the check runs before the
  // document's own scripts.
  return "if (window === window.top) {\n" + script + "\n}";
}

std::string bridge_script(bool drag_regions) {
  std::string script = kPageEnd;
  if (drag_regions) script += "\n" + std::string(kDragRegionsScript);
  return top_level_only(script);
}

std::optional<BridgeMessage> read_bridge_message(const std::string& json) {
  auto message = nlohmann::json::parse(json, nullptr, false);
  if (message.is_discarded() || !message.is_object()) return std::nullopt;
  auto id = message.find("id");
  auto command = message.find("cmd");
  if (id == message.end() || !id->is_number() || command == message.end() || !command->is_string())
    return std::nullopt;
  BridgeMessage call;
  call.id = id->get<double>();
  call.command = command->get<std::string>();
  auto arguments = message.find("args");
  call.arguments_json = arguments == message.end() ? "null" : arguments->dump();
  return call;
}

std::string bridge_answer(double id, const Result<std::string>& result) {
  nlohmann::json answer{{"tovraIpc", true}, {"id", id}, {"ok", result.ok()}};
  if (!result) {
    answer["error"] = result.error();
    return answer.dump();
  }
  const std::string& value = result.value().empty() ? std::string("null") : result.value();
  auto parsed = nlohmann::json::parse(value, nullptr, false);
  if (parsed.is_discarded()) {
    answer["ok"] = false;
    answer["error"] = "the command's result is not JSON";
  } else {
    answer["value"] = std::move(parsed);
  }
  return answer.dump();
}

}  // namespace tovra::shell::wv2

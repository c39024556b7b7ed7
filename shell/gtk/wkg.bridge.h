// The script-to-native command bridge of a web view. Pages call
// `window.__TOVRA_IPC__.invoke(cmd, args)` and get a promise.
//
// Only the top frame can call: the native message handler lives in an
// isolated script world, and the one script of that world is injected into
// the top frame only. The page's shim reaches it through DOM events on its own
// document, which a cross-origin child frame cannot reach. The calling page's
// address is read inside the isolated world, where the page cannot change it.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "tovra/result.h"

namespace tovra::shell::gtk {

struct BridgeCall {
  std::string command;
  std::string arguments_json;
  std::string page_address;
  bool from_main_frame = false;
};

// Answers a call with JSON text (the promise resolves with its value) or an
// error (the promise rejects with an Error carrying the text).
using BridgeReceiver = std::function<Result<std::string>(const BridgeCall&)>;

class CommandBridge {
 public:
  // Registers the handler and adds the scripts to `manager`, which must not
  // have been given to a web view yet. `receiver` must outlive the manager's
  // use, or `detach` must be called first. With `drag_regions` the pages also
  // get the drag-region service, which calls `start_dragging` and
  // `internal_toggle_maximize` through the bridge.
  CommandBridge(WebKitUserContentManager* manager, BridgeReceiver receiver, bool drag_regions = false);
  ~CommandBridge();
  CommandBridge(const CommandBridge&) = delete;
  CommandBridge& operator=(const CommandBridge&) = delete;

 private:
  static gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                             gpointer self);
  WebKitUserContentManager* manager_;
  BridgeReceiver receiver_;
};

}  // namespace tovra::shell::gtk

// The command bridge on WebView2: the page's end (`window.__TOVRA_IPC__`,
// on the engine's web messages) and the reading of a call and its answer.
#pragma once

#include <optional>
#include <string>

#include "tovra/result.h"

namespace tovra::shell::wv2 {

// Runs `script` only in the top-level document: the engine runs
// document-creation scripts in every frame.
std::string top_level_only(const std::string& script);

// The page's end of the bridge, and the drag-region service after it.
std::string bridge_script(bool drag_regions);

struct BridgeMessage {
  double id = 0;
  std::string command;
  std::string arguments_json;
};

// A web message as the page's end sends it (JSON); nullopt when it is not one.
std::optional<BridgeMessage> read_bridge_message(const std::string& json);

// The JSON answer posted back to the page for the call `id`.
std::string bridge_answer(double id, const Result<std::string>& result);

}  // namespace tovra::shell::wv2

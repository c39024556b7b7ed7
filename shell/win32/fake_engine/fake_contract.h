// The rules of the engine's contract that the fake holds the program to, and
// the record of the program's breaks of them.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace tovra::shell::wv2::fake {

// What a closed controller or view answers to every call.
inline const HRESULT kClosed = HRESULT_FROM_WIN32(ERROR_INVALID_STATE);

// CreateCoreWebView2EnvironmentWithOptions's answer for the calling thread:
// S_OK in a single-threaded apartment, CO_E_NOTINITIALIZED without COM,
// RPC_E_CHANGED_MODE in a multithreaded apartment.
HRESULT apartment_check();

// Records a break of the contract (also as a call line, "violation\t<what>").
void violation(const std::string& what);

// While one lives, an engine handler runs. The engine runs its handlers one
// at a time: a handler that runs the message loop would wait for ever for
// the engine's next completion or event.
class EngineHandler {
 public:
  EngineHandler();
  ~EngineHandler();
  EngineHandler(const EngineHandler&) = delete;
  EngineHandler& operator=(const EngineHandler&) = delete;
};

// Runs `work` (which raises completions or events) `turns` turns of the
// message loop later; a violation when an engine handler is running then.
void later(std::function<void()> work, int turns = 1);

}  // namespace tovra::shell::wv2::fake

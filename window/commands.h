// The native commands that pages may call through the bridge: the window
// commands of the title bar, each behind the permission check.
#pragma once

#include <string>

#include "tovra/result.h"
#include "tovra/shell/app.h"

namespace tovra::window {

// Checks the call against the program's permission table before anything
// else, then runs it on the window that holds the calling view. The result is
// JSON text: "null", or "true"/"false" for is_maximized.
Result<std::string> handle_command(shell::App& app, const shell::InvokeRequest& request);

}  // namespace tovra::window

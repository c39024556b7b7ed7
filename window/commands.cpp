// Dispatch of the window commands.
#include "window/commands.h"

#include "window/permissions.h"

namespace tovra::window {

namespace {

// Gives commands that yield no value the JSON text null, and passes a failure's message on
// unchanged.
Result<std::string> done(const Status& status) {
  if (!status) return fail(status.error());
  return std::string("null");
}

// Reads the state first and picks the opposite action; if the state cannot be read, the window is
// left as it is.
Status toggle_maximize(shell::Window& window) {
  auto maximized = window.is_maximized();
  if (!maximized) return fail(maximized.error());
  return *maximized ? window.unmaximize() : window.maximize();
}

}  // namespace

Result<std::string> handle_command(shell::App& app, const shell::InvokeRequest& request) {
  // Nothing of the call, its arguments included, is looked at before the check.
  if (auto granted = check_permission(program_permission_table(), request); !granted)
    return fail(granted.error());

  // The window acted on is the one that holds the calling view; the request's own window label
  // plays no part here.
  auto* view = app.webview(request.view_label);
  if (!view) return fail("no view labelled " + request.view_label);
  shell::Window& window = view->window();

  const std::string& command = request.command;
  if (command == "minimize") return done(window.minimize());
  if (command == "toggle_maximize" || command == "internal_toggle_maximize")
    return done(toggle_maximize(window));
  if (command == "close") return done(window.close());
  if (command == "start_dragging") return done(window.start_dragging());
  if (command == "is_maximized") {
    auto maximized = window.is_maximized();
    if (!maximized) return fail(maximized.error());
    return std::string(*maximized ? "true" : "false");
  }
  // Reached only by a granted command without a branch above, so a new command needs both a rule
  // in the table and a branch here.
  return fail("unknown command " + command);
}

}  // namespace tovra::window

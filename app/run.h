// The road from process start to exit: the configuration record built on a
// worker thread, the services in their order, the shared state, the setup
// step, and the shell's event loop.
#pragma once

#include "config/app_config.h"
#include "config/page_store.h"
#include "tovra/shell/app.h"
#include "tovra/shell/backend.h"

namespace tovra {

// What startup builds once, before the application exists; read-only after.
struct Startup {
  config::AppConfig config;
  const config::PageStore* pages = nullptr;
};

// The configuration record and the page store.
Result<Startup> build_startup();

// The builder with everything registered, in order: the single-instance
// guard, the deep-link service, the opener, the window-state service; the
// empty PendingLogin and PendingCompletion; the setup step; the local page
// server.
shell::AppBuilder make_app_builder(const Startup& startup);

// The name, identifier and default window icon the shell is built with.
shell::AppIdentity app_identity(const config::AppConfig& config);

// The hand-off callback: a later launch brings the running window to the front.
void on_later_launch(shell::App& app, const shell::LaunchContext& launch);

// Builds and runs the program; never returns. Ends the process with status 0
// when the main window has closed, or with a message when startup fails.
[[noreturn]] void run(int argc, char** argv);

}  // namespace tovra

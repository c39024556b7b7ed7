// The single-instance guard is registered first so that a later launch hands
// over and ends before any other service reads the command line or anything
// is written.
#include "app/run.h"

#include <filesystem>

#include "app/setup.h"
#include "app/startup_thread.h"
#include "config/build_settings.h"
#include "signin/deep_link_intake.h"
#include "signin/pending_completion.h"
#include "signin/pending_login.h"
#include "signin/sign_in.h"
#include "tovra/default_window_icon.h"
#include "tovra/diagnostics.h"
#include "tovra/shell/services.h"
#include "window/commands.h"
#include "window/window_state.h"

namespace tovra {
namespace {

// The size Windows reports for large icons; a desktop without such a notion gets it too.
constexpr int kWindowIconSize = 32;

shell::LaunchContext launch_context(int argc, char** argv) {
  shell::LaunchContext launch;
  launch.arguments.assign(argv, argv + argc);
  std::error_code error;
  launch.working_directory = std::filesystem::current_path(error).string();
  return launch;
}

}  // namespace

Result<Startup> build_startup() {
  auto config = config::make_app_config();
  if (!config) return fail(config.error());
  return Startup{std::move(*config), &config::embedded_pages()};
}

shell::AppBuilder make_app_builder(const Startup& startup) {
  shell::AppBuilder builder;
  builder.service(shell::make_single_instance_guard(on_later_launch));
  builder.service(signin::make_deep_link_service(startup.config.deep_link_schemes));
  builder.service(shell::make_opener());
  builder.service(window::make_window_state_service(".window-state.json", window::kProgramStateFlags,
                                                    startup.config.identifier));

  builder.manage(signin::PendingLogin{});
  builder.manage(signin::PendingCompletion{});

  SetupSettings settings{startup.config.product_name, config::to_string(startup.config.package.version),
                         std::string(kPlatformName), std::string(web_url_text())};
  std::optional<url::Url> dev_server;
  if (startup.config.dev_server_url)
    if (auto parsed = url::Url::parse(*startup.config.dev_server_url)) dev_server = std::move(*parsed);
  builder.setup([settings, dev_server](shell::App& app) { return setup(app, settings, dev_server); });
  builder.command_handler(window::handle_command);

  const config::PageStore* pages = startup.pages;
  builder.local_pages([pages](std::string_view address) { return pages->serve(address); });
  return builder;
}

shell::AppIdentity app_identity(const config::AppConfig& config) {
  return {config.product_name, config.identifier, default_window_icon(kWindowIconSize, kWindowIconSize)};
}

void on_later_launch(shell::App& app, const shell::LaunchContext&) {
  // The guard has already handed the arguments to the deep-link service.
  signin::show_main_window(app);
}

void run(int argc, char** argv) {
  Result<Startup> startup = fail("the startup thread did not run");
  if (!run_on_thread_with_stack(kStartupStackBytes, [&startup] { startup = build_startup(); }))
    fatal("unable to create thread with 8MiB stack");
  if (!startup) fatal("the generated context failed during creation: " + startup.error());

  Error error = shell::build_and_run(make_app_builder(*startup), app_identity(startup->config),
                                     launch_context(argc, argv));
  fatal("error while running Tovra: " + error.message);
}

}  // namespace tovra

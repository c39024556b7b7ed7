// Everything not set here keeps the shell's default: the window is visible
// and resizable when created; user agent, data folder, zoom and developer
// tools are the engine's own.
#include "app/main_window.h"

#include "window/permissions.h"
#include "navigation/process_recovery.h"

namespace tovra {

shell::WindowOptions main_window_options(std::string_view title) {
  shell::WindowOptions options;
  options.label = kMainLabel;
  options.title = title;
  options.inner_size = {1440, 900};
  options.min_inner_size = shell::LogicalSize{960, 600};
  options.decorations = false;
  options.shadow = true;
  options.center = true;
  options.background = kConnectionPageBackground;
  return options;
}

shell::WebViewOptions title_bar_view_options() {
  shell::WebViewOptions options;
  options.label = kTitleBarLabel;
  options.first_page = "titlebar.html";
  // The connection page is what the start waits for; the strip comes after it.
  options.first_page_after = kMainLabel;
  options.engine_arguments = kEngineArguments;
  options.drag_drop = false;
  options.command_bridge = window::has_grants(window::program_permission_table(), kMainLabel, kTitleBarLabel);
  options.drag_regions = true;  // the page's strip moves the frameless window
  // A caption has no page menu.
  options.context_menu = false;
  // A static 32-pixel strip gains nothing from GPU compositing and would pay for it in memory.
  options.hardware_acceleration = false;
  options.background = kTitleBarBackground;
  options.position = {0, 0};
  options.size = {1, 1};
  options.on_process_gone = navigation::reload_title_bar;
  return options;
}

shell::WebViewOptions content_view_options(std::string bridge_script) {
  shell::WebViewOptions options;
  options.label = kMainLabel;
  options.first_page = "index.html";
  options.main_frame_scripts = {std::move(bridge_script)};
  // Only a view that the permission table grants something gets the bridge.
  options.command_bridge = window::has_grants(window::program_permission_table(), kMainLabel, kMainLabel);
  options.engine_arguments = kEngineArguments;
  // Files dropped on the web app reach its page, as in a browser tab.
  options.drag_drop = true;
  options.background_throttling = false;
  // Waiting behind other windows costs nothing; the web app is never paused.
  options.pause_local_pages_unseen = true;
  options.background = kConnectionPageBackground;
  // A web app that answers with an error page leaves the user a way out, as a browser does.
  options.browser_keys = true;
  options.position = {0, 0};
  options.size = {1, 1};
  options.on_page_load = [](bool) {};  // nothing to do when a page finishes loading
  options.on_process_gone = navigation::content_process_watcher();
  return options;
}

}  // namespace tovra

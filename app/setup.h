// The setup step: runs once at the start of the event loop and builds the
// main window with its two views.
#pragma once

#include <optional>
#include <string>

#include "tovra/shell/app.h"
#include "tovra/url/url.h"

namespace tovra {

// What the setup step needs from the build-time settings.
struct SetupSettings {
  std::string title;         // the product name
  std::string version;       // printed from the package version
  std::string platform;      // the platform name
  std::string web_url_text;  // the web URL exactly as compiled in
};

// In order: creates the window `main`, adds the title-bar view and the content
// view, fits the window to its monitor, lays the views out, makes the window
// resizable, focuses the content view and installs the hook that lays the
// views out again on every resize and scale change. Fails when the window, a
// view, making the window resizable or handing over the page-load watcher
// fails; everything else is best effort.
// `dev_server` is the development server address of the configuration record,
// absent in shipped builds; the navigation policy keeps its pages in the window.
Status setup(shell::App& app, const SetupSettings& settings,
             std::optional<url::Url> dev_server = std::nullopt);

}  // namespace tovra

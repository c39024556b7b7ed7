// Set-up helpers the unit tests share: the main window and its views as the
// program's own setup step opens them.
#include "tovra/shell/fake.h"

namespace tovra::shell::fake {

WindowOptions main_window_options() {
  WindowOptions options;
  options.label = "main";
  return options;
}

WebViewOptions view_options(std::string label) {
  WebViewOptions options;
  options.label = std::move(label);
  return options;
}

Status open_main_window(App& app, const std::vector<std::string>& view_labels) {
  auto window = app.create_window(main_window_options());
  if (!window) return fail(window.error());
  for (const auto& label : view_labels) {
    if (auto view = app.add_webview(**window, view_options(label)); !view)
      return fail(view.error());
  }
  return {};
}

}  // namespace tovra::shell::fake

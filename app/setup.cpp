// The order matters: the window-state service restores the saved geometry
// while the window is created, so the first-show sizing sees that geometry,
// and the first layout comes after the sizing.
#include "app/setup.h"

#include "app/bridge_script.h"
#include "app/first_show.h"
#include "app/layout_views.h"
#include "app/main_window.h"

namespace tovra {

Status setup(shell::App& app, const SetupSettings& settings) {
  // Step 1, subscribing the sign-in completion to the deep-link event, is
  // wired here by the sign-in code.

  auto window = app.create_window(main_window_options(settings.title));
  if (!window) return fail("could not create the main window: " + window.error());

  auto title_bar = app.add_webview(**window, title_bar_view_options());
  if (!title_bar) return fail("could not add the title-bar view: " + title_bar.error());

  auto content_options =
      content_view_options(bridge_script(settings.version, settings.platform, settings.web_url_text));
  // The navigation policy and the new-window rule are set on content_options
  // here by the navigation code.
  auto content = app.add_webview(**window, std::move(content_options));
  if (!content) return fail("could not add the content view: " + content.error());

  shell::Window* w = *window;
  shell::WebView* bar = *title_bar;
  shell::WebView* view = *content;

  fit_to_monitor(*w);
  layout_views(*w, *bar, *view);
  if (auto s = w->set_resizable(true); !s) return fail("could not make the main window resizable: " + s.error());

  // Step 8, handing the page-load watcher to the content view (fatal when the
  // shell refuses it), is wired here by the navigation code.

  (void)view->set_focus();

  // The shell owns the window and both views for the life of the process.
  (void)w->on_event([w, bar, view](const shell::WindowEvent& event) {
    if (event.kind == shell::WindowEvent::Kind::resized ||
        event.kind == shell::WindowEvent::Kind::scale_factor_changed)
      layout_views(*w, *bar, *view);
  });
  return {};
}

}  // namespace tovra

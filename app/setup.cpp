// The order matters: the window-state service restores the saved geometry
// while the window is created, so the first-show sizing sees that geometry,
// and the first layout comes after the sizing.
#include "app/setup.h"

#include <memory>
#include <optional>

#include "app/bridge_script.h"
#include "app/first_show.h"
#include "app/full_screen.h"
#include "app/layout_views.h"
#include "app/main_window.h"
#include "app/spelling_languages.h"
#include "config/web_url.h"
#include "navigation/credential_requests.h"
#include "navigation/download_policy.h"
#include "navigation/feature_policy.h"
#include "navigation/navigation_policy.h"
#include "navigation/page_load_watcher.h"
#include "signin/deep_link_intake.h"
#include "signin/sign_in.h"
#include "tovra/shell/local_pages.h"

namespace tovra {
namespace {

// The origins whose pages stay in the content view, for the backend to stop
// the others' top-level loads before they are sent; the navigation policy
// still decides what becomes of those.
std::vector<std::string> top_level_origins(const std::optional<url::Url>& dev_server) {
  // The local pages by their own scheme only: an http(s) address on the local
  // page host is some other site.
  std::vector<std::string> origins{web_url().origin().serialize(), shell::local_page_address("")};
  if (dev_server) origins.push_back(dev_server->origin().serialize());
  return origins;
}

}  // namespace

Status setup(shell::App& app, const SetupSettings& settings, std::optional<url::Url> dev_server) {
  if (auto* deep_links = app.service<signin::DeepLinkService>())
    deep_links->subscribe([&app](const std::vector<url::Url>& links) { signin::finish_desktop_sign_in(app, links); });

  auto window = app.create_window(main_window_options(settings.title));
  if (!window) return fail("could not create the main window: " + window.error());

  auto content_options =
      content_view_options(bridge_script(settings.version, settings.platform, settings.web_url_text));
  content_options.top_level_origins = top_level_origins(dev_server);
  // The connection page's ping and then the web app's page go to the web
  // app: its connection opens while the page's process starts.
  content_options.preconnect = web_url().origin().serialize();
  content_options.on_navigation = [&app, dev_server = std::move(dev_server)](const url::Url& target) {
    return navigation::navigation_policy(app, target, dev_server);
  };
  content_options.on_new_window = [&app](const url::Url& requested) {
    return navigation::new_window_rule(app, requested);
  };
  // Only the web app's own top-level page saves files or asks for passwords.
  content_options.downloads = navigation::content_download_rules();
  content_options.on_authenticate = navigation::credential_request_rule;
  // What a browser tab gives the web app, to its own top-level page only.
  content_options.features = navigation::content_feature_rules(settings.title);
  content_options.features->notification_pressed = [&app](shell::WebView&) { signin::show_main_window(app); };
  content_options.features->full_screen = [&app, window = *window,
                                           earlier = std::make_shared<std::optional<WindowPlacement>>()](
                                              shell::WebView& content, bool entering) {
    shell::WebView* bar = app.webview(kTitleBarLabel);
    if (!bar) return;
    if (entering)
      enter_full_screen(*window, *bar, content, *earlier);
    else
      leave_full_screen(*window, *bar, content, *earlier);
  };
  content_options.spelling_languages = spelling_languages;
  // The content view first: its page is the one the start waits for, and
  // its web process starts ahead of the title bar's.
  auto content = app.add_webview(**window, std::move(content_options));
  if (!content) return fail("could not add the content view: " + content.error());

  auto title_bar = app.add_webview(**window, title_bar_view_options());
  if (!title_bar) return fail("could not add the title-bar view: " + title_bar.error());

  shell::Window* w = *window;
  shell::WebView* bar = *title_bar;
  shell::WebView* view = *content;

  fit_to_monitor(*w);
  layout_views(*w, *bar, *view);
  if (auto s = w->set_resizable(true); !s) return fail("could not make the main window resizable: " + s.error());

  auto watcher = [&app](shell::WebView& v, const shell::LoadFailure& failure) {
    navigation::on_page_load_failed(app, v, failure);
  };
  if (auto s = view->watch_load_failures(watcher); !s)
    return fail("could not hand over the page-load watcher: " + s.error());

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

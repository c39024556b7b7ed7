// Web views on WebKitGTK: options become settings, user scripts and signal
// handlers; positions and sizes cross the window's scale factor. What happens
// to their navigations is in wkg.navigation.cpp.
#include "wkg.webview.h"

#include <cmath>
#include <sstream>

#include "gtk.compat.h"
#include "tovra/timeline.h"
#include "tovra/shell/local_pages.h"
#include "wkg.authentication.h"
#include "wkg.download.h"
#include "wkg.background.h"
#include "wkg.keys.h"
#include "wkg.preconnect.h"
#include "wkg.spelling.h"
#include "wkg.throttling.h"
#include "wkg.timeline.h"
#include "wkg.user_scripts.h"

namespace tovra::shell::gtk {
namespace {

// The one engine argument WebKitGTK has a counterpart for: media that may play
// without a user gesture.
bool allows_autoplay(const std::string& engine_arguments) {
  std::istringstream words(engine_arguments);
  for (std::string word; words >> word;)
    if (word == "--autoplay-policy=no-user-gesture-required") return true;
  return false;
}

int to_logical(double physical, int scale) { return static_cast<int>(std::lround(physical / scale)); }

std::string first_address(const std::string& page) {
  return local_page_address(page.starts_with('/') ? page : "/" + page);
}

}  // namespace

WkgWebView::WkgWebView(WebKitWebContext* context, GtkShellWindow& window, const WebViewOptions& options,
                       CommandDispatch dispatch, WebKitWebView* first_page_leader)
    : label_(options.label),
      window_(window),
      on_navigation_(options.on_navigation),
      on_new_window_(options.on_new_window),
      on_page_load_(options.on_page_load),
      guard_(options.on_navigation ? options.top_level_origins : std::vector<std::string>{}) {
  content_ = adopt(webkit_user_content_manager_new());
  for (const std::string& source : options.main_frame_scripts) add_top_frame_script(content_.get(), source.c_str());
  if (on_navigation_) links_ = std::make_unique<TopFrameLinks>(content_.get());
  if (options.command_bridge)
    bridge_ = std::make_unique<CommandBridge>(
        content_.get(), [this, dispatch = std::move(dispatch)](const BridgeCall& call) -> Result<std::string> {
          if (!dispatch) return fail("no command is allowed: " + call.command);
          return dispatch(InvokeRequest{call.command, window_.label(), label_, call.page_address,
                                        call.from_main_frame, call.arguments_json});
        },
        options.drag_regions);

  auto settings = adopt(webkit_settings_new());
  if (allows_autoplay(options.engine_arguments))
    webkit_settings_set_media_playback_requires_user_gesture(settings.get(), FALSE);
  if (!options.hardware_acceleration) compat::disable_accelerated_compositing(settings.get());
  if (!options.background_throttling) keep_hidden_timers_on_time(settings.get());

  // Our own reference, beside the one the layout takes.
  view_ = adopt(WEBKIT_WEB_VIEW(g_object_ref_sink(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                                               "user-content-manager", content_.get(), "settings",
                                                               settings.get(), nullptr))));
  WebKitWebView* v = view_.get();
  watch_view_timeline(v, content_.get(), label_);
  g_signal_connect(v, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(v, "create", G_CALLBACK(on_create), this);
  g_signal_connect(v, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(v, "load-failed", G_CALLBACK(on_load_failed), this);
  set_download_rules(v, options.downloads);
  guard_authentication(v, options.on_authenticate);
  if (options.on_process_gone)
    process_end_ = std::make_unique<ProcessEndWatch>(
        v, secrets_, [this, report = options.on_process_gone](const ProcessGone& gone) { report(*this, gone); });
  if (!options.drag_drop) gtk_drag_dest_unset(GTK_WIDGET(v));
  if (!options.context_menu)
    g_signal_connect(v, "context-menu",
                     G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*,
                                    gpointer) -> gboolean { return TRUE; }),
                     nullptr);
  // A move that a drag region asks for starts from the press that led to it.
  if (bridge_ && options.drag_regions) g_signal_connect(v, "button-press-event", G_CALLBACK(on_button_press), this);
  if (options.background) paint_background(v, *options.background);
  if (options.browser_keys) bind_browser_keys(v);
  // Before the first page starts, which is a local one.
  local_drawing_ = std::make_unique<LocalPageDrawing>(v, window_.sight(), options.hardware_acceleration,
                                                      options.pause_local_pages_unseen);
  features_ = std::make_unique<ViewFeatures>(v, content_.get(), *this, window_.gtk_window(), options.features);
  folder_inputs_ = std::make_unique<FolderInputs>(v, content_.get(), window_.gtk_window());

  // The first bounds are logical, like GTK's own units.
  gtk_layout_put(window_.layout(), GTK_WIDGET(v), static_cast<int>(std::lround(options.position.x)),
                 static_cast<int>(std::lround(options.position.y)));
  gtk_widget_set_size_request(GTK_WIDGET(v), std::max(1, static_cast<int>(std::lround(options.size.width))),
                              std::max(1, static_cast<int>(std::lround(options.size.height))));
  gtk_widget_show(GTK_WIDGET(v));
  if (first_page_leader)
    first_page_wait_ = std::make_unique<FirstPageWait>(
        first_page_leader, [this, first = first_address(options.first_page)](const char* after) {
          // A view whose window has gone (and the leader with it) loads nothing.
          if (!alive()) return;
          timeline_mark(label_ + " first page starts after " + after);
          webkit_web_view_load_uri(view_.get(), first.c_str());
        });
  else
    webkit_web_view_load_uri(v, first_address(options.first_page).c_str());
  preconnect(v, options.preconnect);
  if (options.spelling_languages)
    spelling_ = std::make_unique<SpellingOnFirstInput>(v, context, options.spelling_languages);
  // After the first page has started, which is local and needs no guard. The
  // rule list is ready some tens of milliseconds later; loads until then are
  // judged at their response, as without it.
  guard_.install(content_.get());
}

WkgWebView::~WkgWebView() {
  if (watch_source_) g_source_remove(watch_source_);
  if (secret_timer_) g_source_remove(secret_timer_);
  g_signal_handlers_disconnect_by_data(view_.get(), this);
}

Status WkgWebView::alive() const {
  if (window_.destroyed()) return fail("the view \"" + label_ + "\" is gone with its window");
  return {};
}

Status WkgWebView::set_position(PhysicalPosition position) {
  if (auto a = alive(); !a) return a;
  int scale = window_.scale();
  gtk_layout_move(window_.layout(), GTK_WIDGET(view_.get()), to_logical(position.x, scale),
                  to_logical(position.y, scale));
  return {};
}

Status WkgWebView::set_size(PhysicalSize size) {
  if (auto a = alive(); !a) return a;
  int scale = window_.scale();
  // A zero height is a real layout (a window no taller than the title bar);
  // GTK takes 0 as "nothing", so the view is hidden instead.
  int width = to_logical(size.width, scale), height = to_logical(size.height, scale);
  GtkWidget* widget = GTK_WIDGET(view_.get());
  if (width == 0 || height == 0) {
    gtk_widget_hide(widget);
    return {};
  }
  gtk_widget_set_size_request(widget, width, height);
  gtk_widget_show(widget);
  return {};
}

Status WkgWebView::set_focus() {
  if (auto a = alive(); !a) return a;
  gtk_widget_grab_focus(GTK_WIDGET(view_.get()));
  return {};
}

gboolean WkgWebView::on_button_press(GtkWidget*, GdkEventButton* event, gpointer data) {
  if (event->type == GDK_BUTTON_PRESS) static_cast<WkgWebView*>(data)->window_.remember_press(*event);
  return FALSE;  // the page gets the press as usual
}

}  // namespace tovra::shell::gtk

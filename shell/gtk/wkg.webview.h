// A WebKitWebView placed inside a shell window.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>

#include "gtk.ptr.h"
#include "gtk.window.h"
#include "tovra/shell/app.h"
#include "tovra/shell/webview.h"
#include "wkg.bridge.h"
#include "wkg.features.h"
#include "wkg.first_page_wait.h"
#include "wkg.folder_inputs.h"
#include "wkg.local_page_drawing.h"
#include "wkg.top_frame_links.h"
#include "wkg.process_end.h"
#include "wkg.secret_loads.h"
#include "wkg.spelling.h"
#include "wkg.top_level_guard.h"

namespace tovra::shell::gtk {

// Hands a page's command to the program, with the labels filled in.
using CommandDispatch = std::function<Result<std::string>(const InvokeRequest&)>;

class WkgWebView final : public WebView {
 public:
  // `first_page_leader`: the view named by options.first_page_after, if any.
  WkgWebView(WebKitWebContext* context, GtkShellWindow& window, const WebViewOptions& options,
             CommandDispatch dispatch, WebKitWebView* first_page_leader = nullptr);
  ~WkgWebView() override;
  WkgWebView(const WkgWebView&) = delete;
  WkgWebView& operator=(const WkgWebView&) = delete;

  const std::string& label() const override { return label_; }
  Window& window() override { return window_; }

  Status set_position(PhysicalPosition position) override;
  Status set_size(PhysicalSize size) override;
  Status set_focus() override;
  using WebView::navigate;
  Status navigate(const url::Url& address, AddressSecrecy secrecy) override;
  Status watch_load_failures(std::function<void(WebView&, const LoadFailure&)> watcher) override;

  WebKitWebView* web_view() const { return view_.get(); }
  bool gone() const { return window_.destroyed(); }

 private:
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer self);
  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent, gpointer self);
  static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError*, gpointer self);
  static gboolean on_button_press(GtkWidget*, GdkEventButton*, gpointer self);
  static void on_secret_load_changed(WebKitWebView*, WebKitLoadEvent, gpointer self);
  void forget_secret_address();
  Status alive() const;
  bool allows(const char* uri);
  void judge_stopped_load(const char* uri);

  std::string label_;
  GtkShellWindow& window_;
  GObjectPtr<WebKitUserContentManager> content_;
  std::unique_ptr<CommandBridge> bridge_;  // only in views that may call commands
  std::unique_ptr<TopFrameLinks> links_;   // only in views whose navigations the program judges
  GObjectPtr<WebKitWebView> view_;
  std::function<bool(const url::Url&)> on_navigation_;
  std::function<NewWindowResponse(const url::Url&)> on_new_window_;
  std::function<void(bool)> on_page_load_;
  std::function<void(WebView&, const LoadFailure&)> watcher_;
  TopLevelGuard guard_;
  std::string stopped_redirect_;  // where the current load was redirected to when the guard stops that
  bool load_failed_ = false;
  enum class ErrorPage { none, expected, loading };
  ErrorPage error_page_ = ErrorPage::none;  // WebKit's own error page, which the program does not hear of
  bool judged_ = false;  // the current main-frame load has passed the navigation hook
  unsigned navigations_ = 0;  // navigate() calls, to see whether a watcher sent the view elsewhere
  guint watch_source_ = 0;
  // A navigation to an address with a secret, until the engine's disk cache
  // has been cleared of what it keeps under that address.
  enum class SecretLoad { none, requested, loading, shown };
  SecretLoad secret_load_ = SecretLoad::none;
  bool secret_watched_ = false;  // on_secret_load_changed is connected
  guint secret_timer_ = 0;
  bool watching_ = false;  // the watcher is installed
  SecretLoads secrets_;  // before process_end_, which reads it
  std::unique_ptr<LocalPageDrawing> local_drawing_;  // after view_: gone before it
  std::unique_ptr<ProcessEndWatch> process_end_;  // after view_: gone before it
  std::unique_ptr<ViewFeatures> features_;        // after view_: gone before it
  std::unique_ptr<FolderInputs> folder_inputs_;   // after view_: gone before it
  std::unique_ptr<SpellingOnFirstInput> spelling_;  // after view_: gone before it
  std::unique_ptr<FirstPageWait> first_page_wait_;  // only while the first page waits for another view's
};

}  // namespace tovra::shell::gtk

// A WebView2 view inside a shell window: a controller, a child of the
// window, and its core view with the program's hooks.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "tovra/shell/app.h"
#include "tovra/shell/webview.h"
#include "win32.window.h"
#include "wv2.com.h"
#include "wv2.first_page_wait.h"
#include "wv2.notifications.h"
#include "wv2.unseen_pause.h"

namespace tovra::shell::wv2 {

// Hands a page's command to the program, with the labels filled in.
using CommandDispatch = std::function<Result<std::string>(const InvokeRequest&)>;

struct ViewContext {
  std::string identifier;  // names the engine's user data folder
  LocalPageServer local_pages;
  CommandDispatch dispatch;
};

class Wv2WebView final : public WebView {
 public:
  // Creates the view and waits for the engine, running the message loop
  // meanwhile. `first_page_leader`: the view named by
  // options.first_page_after, if any.
  static Result<std::unique_ptr<Wv2WebView>> create(win32::Win32ShellWindow& window, const WebViewOptions& options,
                                                    const ViewContext& context,
                                                    Wv2WebView* first_page_leader = nullptr);
  ~Wv2WebView() override;
  Wv2WebView(const Wv2WebView&) = delete;
  Wv2WebView& operator=(const Wv2WebView&) = delete;

  const std::string& label() const override { return label_; }
  Window& window() override { return window_; }

  Status set_position(PhysicalPosition position) override;
  Status set_size(PhysicalSize size) override;
  Status set_focus() override;
  using WebView::navigate;
  Status navigate(const url::Url& address, AddressSecrecy secrecy) override;
  Status watch_load_failures(std::function<void(WebView&, const LoadFailure&)> watcher) override;

  // The engine's view; null while the view is closed. For tests that drive
  // a real engine.
  ICoreWebView2* core() const { return view_.Get(); }

  // After the engine's browser process has ended (wv2.recovery): the engine
  // closed the view; its objects are let go without another call.
  void engine_closed();
  // A new controller in the program's (new) environment, made as the first
  // was, showing no page yet.
  Status reopen();
  // Tells the program that the view's pages are gone, as its process-gone
  // handler hears it; without a handler the view opens its first page again.
  void report_engine_end();

 private:
  Wv2WebView(win32::Win32ShellWindow& window, const WebViewOptions& options, const ViewContext& context);
  Status attach();
  void bind_events();
  Status apply_bounds();
  Status alive() const;
  void close_engine();
  void navigation_starting(ICoreWebView2NavigationStartingEventArgs* args);
  void navigation_completed(ICoreWebView2NavigationCompletedEventArgs* args);
  void web_message(ICoreWebView2WebMessageReceivedEventArgs* args);
  void forget_secret_address();
  // The first page, once (wv2.first_page_wait.cpp).
  Status open_first_page();
  void open_first_page_after(Wv2WebView& leader);

  std::string label_;
  win32::Win32ShellWindow& window_;
  WebViewOptions options_;
  ViewContext context_;
  ComPtr<ICoreWebView2Environment> environment_;
  ComPtr<ICoreWebView2Controller> controller_;
  ComPtr<ICoreWebView2> view_;
  RECT bounds_{};
  std::unique_ptr<PageNotifications> notifications_;  // the content view's, on the current engine view
  std::function<void(WebView&, const LoadFailure&)> watcher_;
  bool watching_ = false;
  HRESULT completed_registration_ = E_FAIL;  // the engine's answer to the completion event's handler
  std::string navigating_;  // the top-level navigation under way
  std::string referrer_;    // its request's Referer
  std::string shown_;       // the address of the last top-level document that loaded, or failed to
  UINT64 navigation_id_ = 0;  // the engine's id of the top-level navigation under way or last made
  // The next navigation to start was asked for as a secret; the current one
  // was (its redirects too); the engine may hold a record of a secret address.
  bool next_secret_ = false, current_secret_ = false, secret_recorded_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // for tasks that outlive the view
  std::unique_ptr<UnseenPause> unseen_pause_;  // for views that show the connection page
  // For a view whose first page waits for this one's.
  std::shared_ptr<FirstPageEnd> first_page_end_ = std::make_shared<FirstPageEnd>();
  bool first_page_opened_ = false;  // or the program's own address has replaced it
};

}  // namespace tovra::shell::wv2

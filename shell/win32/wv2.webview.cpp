// Web views on WebView2: options become the controller's and settings'
// properties and document-creation scripts; the program's hooks are bound
// on the engine's events.
#include "wv2.webview.h"

#include <cmath>
#include <cstdio>

#include "tovra/shell/local_pages.h"
#include "win32.tasks.h"
#include "wv2.bridge.h"
#include "wv2.environment.h"
#include "wv2.load_error.h"
#include "wv2.local_pages.h"
#include "wv2.requests.h"
#include "wv2.unseen_pause.h"

namespace tovra::shell::wv2 {
namespace {

Status check(HRESULT result, const std::string& what) {
  if (SUCCEEDED(result)) return {};
  return fail(what + ": " + describe(result));
}

std::wstring first_address(const std::string& page) {
  return win32::wide(local_page_address(page.starts_with('/') ? page : "/" + page));
}

LONG to_physical(double logical, double scale) { return static_cast<LONG>(std::lround(logical * scale)); }

}  // namespace

Wv2WebView::Wv2WebView(win32::Win32ShellWindow& window, const WebViewOptions& options)
    : label_(options.label),
      window_(window),
      on_navigation_(options.on_navigation),
      on_new_window_(options.on_new_window),
      on_page_load_(options.on_page_load),
      on_process_gone_(options.on_process_gone) {}

Wv2WebView::~Wv2WebView() {
  *alive_ = false;
  if (controller_) controller_->Close();
}

Result<std::unique_ptr<Wv2WebView>> Wv2WebView::create(win32::Win32ShellWindow& window, const WebViewOptions& options,
                                                       const ViewContext& context) {
  std::unique_ptr<Wv2WebView> view(new Wv2WebView(window, options));
  if (auto bound = view->bind(options, context); !bound) return fail(bound.error());
  return view;
}

Status Wv2WebView::bind(const WebViewOptions& options, const ViewContext& context) {
  auto environment = program_environment(context.identifier, options.engine_arguments);
  if (!environment) return fail(environment.error());
  environment_ = *environment;

  struct Outcome {
    bool done = false;
    HRESULT result = E_FAIL;
    ComPtr<ICoreWebView2Controller> controller;
  };
  auto outcome = std::make_shared<Outcome>();
  HRESULT started = environment_->CreateCoreWebView2Controller(
      window_.hwnd(), handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
                          [outcome](HRESULT result, ICoreWebView2Controller* made) {
                            outcome->result = result;
                            outcome->controller = made;
                            outcome->done = true;
                            return S_OK;
                          })
                          .Get());
  if (auto s = check(started, "the engine refused a view"); !s) return s;
  if (!win32::pump_until([&] { return outcome->done; })) return fail("the program ended while the view was made");
  if (auto s = check(outcome->result, "the engine could not make the view"); !s) return s;
  if (!outcome->controller) return fail("the engine made no view");
  controller_ = outcome->controller;
  if (auto s = check(controller_->get_CoreWebView2(&view_), "the view has no web view"); !s) return s;

  // Settings: the command bridge's messages only where the program takes
  // calls; the browser's keys only where asked for.
  ComPtr<ICoreWebView2Settings> settings;
  if (SUCCEEDED(view_->get_Settings(&settings)) && settings) {
    settings->put_IsWebMessageEnabled(options.command_bridge ? TRUE : FALSE);
    ComPtr<ICoreWebView2Settings3> keys;
    if (SUCCEEDED(settings.As(&keys))) keys->put_AreBrowserAcceleratorKeysEnabled(options.browser_keys ? TRUE : FALSE);
  }
  ComPtr<ICoreWebView2Controller4> drops;
  if (SUCCEEDED(controller_.As(&drops))) drops->put_AllowExternalDrop(options.drag_drop ? TRUE : FALSE);
  ComPtr<ICoreWebView2Controller2> colours;
  if (options.background && SUCCEEDED(controller_.As(&colours)))
    colours->put_DefaultBackgroundColor({255, options.background->red, options.background->green, options.background->blue});
  // WebView2 has no per-view control over throttling of hidden views or
  // over GPU compositing: background_throttling and hardware_acceleration
  // are the engine's to decide.

  // The engine places its pop-ups (menus, lists, tooltips) from the window's
  // position, which it learns of only when told.
  (void)window_.on_event([controller = controller_, alive = alive_](const WindowEvent& event) {
    if (*alive && event.kind == WindowEvent::Kind::moved) controller->NotifyParentWindowPositionChanged();
  });

  double scale = window_.scale_factor().ok() ? *window_.scale_factor() : 1.0;
  bounds_.left = to_physical(options.position.x, scale);
  bounds_.top = to_physical(options.position.y, scale);
  bounds_.right = bounds_.left + std::max<LONG>(1, to_physical(options.size.width, scale));
  bounds_.bottom = bounds_.top + std::max<LONG>(1, to_physical(options.size.height, scale));
  if (auto s = apply_bounds(); !s) return s;
  controller_->put_IsVisible(TRUE);

  for (const std::string& script : options.main_frame_scripts)
    if (auto s = check(view_->AddScriptToExecuteOnDocumentCreated(win32::wide(top_level_only(script)).c_str(), nullptr),
                       "the engine refused a script");
        !s)
      return s;
  // Every view's messages pass the permission check (a view without the
  // bridge receives none from the engine).
  dispatch_ = context.dispatch;
  if (options.command_bridge) {
    if (auto s = check(view_->AddScriptToExecuteOnDocumentCreated(
                           win32::wide(bridge_script(options.drag_regions)).c_str(), nullptr),
                       "the engine refused the command bridge");
        !s)
      return s;
  }
  if (auto s = check(serve_local_pages(view_.Get(), environment_.Get(), context.local_pages),
                     "the engine refused the local pages");
      !s)
    return s;

  EventRegistrationToken token;
  view_->add_NavigationStarting(handler<ICoreWebView2NavigationStartingEventHandler>(
                                    [this](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
                                      navigation_starting(args);
                                      return S_OK;
                                    })
                                    .Get(),
                                &token);
  completed_registration_ = view_->add_NavigationCompleted(handler<ICoreWebView2NavigationCompletedEventHandler>(
                                     [this](ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs* args) {
                                       navigation_completed(args);
                                       return S_OK;
                                     })
                                     .Get(),
                                 &token);
  view_->add_NewWindowRequested(
      handler<ICoreWebView2NewWindowRequestedEventHandler>(
          [this](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
            if (args == nullptr) return S_OK;
            // Handled without a window: the shell opens no second window,
            // and the program hears of the request.
            args->put_Handled(TRUE);
            LPWSTR uri = nullptr;
            if (FAILED(args->get_Uri(&uri))) return S_OK;
            auto target = url::Url::parse(take_string(uri));
            if (on_new_window_ && target) on_new_window_(*target);
            return S_OK;
          })
          .Get(),
      &token);
  view_->add_WebMessageReceived(handler<ICoreWebView2WebMessageReceivedEventHandler>(
                                    [this](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
                                      web_message(args);
                                      return S_OK;
                                    })
                                    .Get(),
                                &token);
  if (options.pause_local_pages_unseen) pause_local_pages_unseen(view_.Get(), window_, alive_);
  bind_requests(view_.Get(), options, [this] { return ViewNavigation{current_secret_, navigating_, referrer_}; },
                [this](const ProcessGone& gone) {
                  if (on_process_gone_) on_process_gone_(*this, gone);
                });

  return check(view_->Navigate(first_address(options.first_page).c_str()), "the view could not open its first page");
}

Status Wv2WebView::alive() const {
  if (window_.destroyed()) return fail("the view \"" + label_ + "\" is gone with its window");
  return {};
}

Status Wv2WebView::apply_bounds() { return check(controller_->put_Bounds(bounds_), "the view could not be placed"); }

Status Wv2WebView::set_position(PhysicalPosition position) {
  if (auto a = alive(); !a) return a;
  const LONG width = bounds_.right - bounds_.left, height = bounds_.bottom - bounds_.top;
  bounds_ = {position.x, position.y, position.x + width, position.y + height};
  return apply_bounds();
}

Status Wv2WebView::set_size(PhysicalSize size) {
  if (auto a = alive(); !a) return a;
  bounds_.right = bounds_.left + static_cast<LONG>(size.width);
  bounds_.bottom = bounds_.top + static_cast<LONG>(size.height);
  return apply_bounds();
}

Status Wv2WebView::set_focus() {
  if (auto a = alive(); !a) return a;
  return check(controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC), "the view could not take focus");
}

Status Wv2WebView::navigate(const url::Url& address, AddressSecrecy secrecy) {
  if (auto a = alive(); !a) return a;
  // Set first: the engine may raise the start before the call returns.
  next_secret_ = secrecy == AddressSecrecy::secret;
  const std::wstring target = win32::wide(address.href());
  if (secrecy == AddressSecrecy::ordinary) return check(view_->Navigate(target.c_str()), "the view could not navigate");
  // The request says "no-store", so the response is not cached under the
  // secret address; the record the engine keeps of the page's loads is
  // cleared once the page has loaded (forget_secret_address).
  ComPtr<ICoreWebView2Environment2> requests;
  ComPtr<ICoreWebView2_2> view;
  ComPtr<ICoreWebView2WebResourceRequest> request;
  if (FAILED(environment_.As(&requests)) || FAILED(view_.As(&view)) ||
      FAILED(requests->CreateWebResourceRequest(target.c_str(), L"GET", nullptr, L"Cache-Control: no-store", &request)))
    return fail("the engine cannot load an address without caching it");
  return check(view->NavigateWithWebResourceRequest(request.Get()), "the view could not navigate");
}

Status Wv2WebView::watch_load_failures(std::function<void(WebView&, const LoadFailure&)> watcher) {
  if (auto a = alive(); !a) return a;
  if (!watcher) return fail("an empty load watcher");
  if (watcher_) return fail("the view \"" + label_ + "\" is already watched");
  watcher_ = std::move(watcher);
  // Installed from the message loop, after the current handler has returned.
  win32::post_task([this, alive = alive_] {
    if (!*alive) return;
    // The event the watcher hangs on was refused by the engine: the view
    // runs on without a watcher.
    if (FAILED(completed_registration_)) {
      std::fprintf(stderr, "[desktop] could not watch page loads: %s\n", describe(completed_registration_).c_str());
      return;
    }
    watching_ = true;
  });
  return {};
}

void Wv2WebView::navigation_starting(ICoreWebView2NavigationStartingEventArgs* args) {
  if (args == nullptr) return;
  if (secret_cached_) forget_secret_address();
  current_secret_ = next_secret_;
  next_secret_ = false;
  navigating_.clear();
  referrer_.clear();
  ComPtr<ICoreWebView2HttpRequestHeaders> headers;
  LPWSTR referrer = nullptr;
  if (SUCCEEDED(args->get_RequestHeaders(&headers)) && headers && SUCCEEDED(headers->GetHeader(L"Referer", &referrer)))
    referrer_ = take_string(referrer);
  LPWSTR uri = nullptr;
  if (FAILED(args->get_Uri(&uri))) return;
  if (!on_navigation_) {
    navigating_ = take_string(uri);
    return;
  }
  // Only top-level navigations come here; an address the program cannot
  // read is not followed.
  std::string address = take_string(uri);
  navigating_ = address;
  auto target = url::Url::parse(address);
  if (!target || !on_navigation_(*target)) {
    args->put_Cancel(TRUE);
    navigating_.clear();
  }
}

void Wv2WebView::navigation_completed(ICoreWebView2NavigationCompletedEventArgs* args) {
  if (args == nullptr) return;
  BOOL success = FALSE;
  COREWEBVIEW2_WEB_ERROR_STATUS status = COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
  if (FAILED(args->get_IsSuccess(&success))) return;
  navigating_.clear();
  // The engine keeps a record of what the page loaded under the address the
  // load started from: cleared now, and again when the next page starts.
  if (current_secret_) {
    forget_secret_address();
    secret_cached_ = true;
  }
  if (success) {
    if (on_page_load_) on_page_load_(true);
    return;
  }
  if (FAILED(args->get_WebErrorStatus(&status))) return;
  if (on_page_load_) on_page_load_(false);
  if (!watching_) return;
  LPWSTR source = nullptr;
  if (FAILED(view_->get_Source(&source))) return;
  LoadFailure failure{take_string(source), load_error(status),
                      "WebView2 web error status " + std::to_string(static_cast<int>(status)), current_secret_};
  watcher_(*this, failure);
}

void Wv2WebView::forget_secret_address() {
  secret_cached_ = false;
  ComPtr<ICoreWebView2_13> view;
  ComPtr<ICoreWebView2Profile> profile;
  ComPtr<ICoreWebView2Profile2> clearing;
  if (FAILED(view_.As(&view)) || FAILED(view->get_Profile(&profile)) || FAILED(profile.As(&clearing))) return;
  clearing->ClearBrowsingData(COREWEBVIEW2_BROWSING_DATA_KINDS_DISK_CACHE, nullptr);
}

void Wv2WebView::web_message(ICoreWebView2WebMessageReceivedEventArgs* args) {
  if (args == nullptr) return;
  LPWSTR source = nullptr, json = nullptr;
  if (FAILED(args->get_Source(&source)) || FAILED(args->get_WebMessageAsJson(&json))) {
    CoTaskMemFree(source);
    return;
  }
  std::string page_address = take_string(source);
  auto call = read_bridge_message(take_string(json));
  if (!call) return;
  // The core view hears the top-level document's messages only; a frame's
  // go to the frame's own object.
  InvokeRequest request{call->command, window_.label(), label_, page_address, true, call->arguments_json};
  Result<std::string> result =
      dispatch_ ? dispatch_(request) : Result<std::string>(fail("no command is allowed: " + call->command));
  view_->PostWebMessageAsJson(win32::wide(bridge_answer(call->id, result)).c_str());
}

}  // namespace tovra::shell::wv2

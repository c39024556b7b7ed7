// Web views on WebView2: options become the controller's and settings'
// properties and document-creation scripts; the program's hooks are bound
// on the engine's events. A view outlives its controller: when the engine's
// browser process ends, the view gets a new one (wv2.recovery).
#include "wv2.webview.h"

#include <cmath>
#include <cstdio>

#include "win32.tasks.h"
#include "wv2.bridge.h"
#include "wv2.environment.h"
#include "wv2.frames.h"
#include "wv2.features.h"
#include "wv2.local_pages.h"
#include "wv2.recovery.h"
#include "wv2.requests.h"
#include "wv2.scripts.h"
#include "wv2.view_settings.h"

namespace tovra::shell::wv2 {
namespace {

Status check(HRESULT result, const std::string& what) {
  if (SUCCEEDED(result)) return {};
  return fail(what + ": " + describe(result));
}

LONG to_physical(double logical, double scale) { return static_cast<LONG>(std::lround(logical * scale)); }

}  // namespace

Wv2WebView::Wv2WebView(win32::Win32ShellWindow& window, const WebViewOptions& options, const ViewContext& context)
    : label_(options.label), window_(window), options_(options), context_(context) {}

Wv2WebView::~Wv2WebView() {
  *alive_ = false;
  forget_view(this);
  close_engine();
}

Result<std::unique_ptr<Wv2WebView>> Wv2WebView::create(win32::Win32ShellWindow& window, const WebViewOptions& options,
                                                       const ViewContext& context, Wv2WebView* first_page_leader) {
  std::unique_ptr<Wv2WebView> view(new Wv2WebView(window, options, context));
  Wv2WebView* self = view.get();
  const double scale = window.scale_factor().ok() ? *window.scale_factor() : 1.0;
  self->bounds_.left = to_physical(options.position.x, scale);
  self->bounds_.top = to_physical(options.position.y, scale);
  self->bounds_.right = self->bounds_.left + std::max<LONG>(1, to_physical(options.size.width, scale));
  self->bounds_.bottom = self->bounds_.top + std::max<LONG>(1, to_physical(options.size.height, scale));
  if (options.pause_local_pages_unseen) self->unseen_pause_ = std::make_unique<UnseenPause>(window, self->alive_);
  if (auto attached = self->attach(); !attached) return fail(attached.error());

  // Hooks on the window, which outlive any one controller.
  // The engine places its pop-ups (menus, lists, tooltips) from the window's
  // position, which it learns of only when told.
  (void)window.on_event([self, alive = self->alive_](const WindowEvent& event) {
    if (*alive && self->controller_ && event.kind == WindowEvent::Kind::moved)
      self->controller_->NotifyParentWindowPositionChanged();
  });
  // Closed before the window and its children are destroyed, as the engine asks.
  window.on_closing([self, alive = self->alive_] {
    if (*alive) self->close_engine();
  });
  remember_view(self);
  if (first_page_leader != nullptr)
    self->open_first_page_after(*first_page_leader);
  else if (auto opened = self->open_first_page(); !opened)
    return fail(opened.error());
  return view;
}

Status Wv2WebView::attach() {
  auto environment = program_environment(context_.identifier, options_.engine_arguments);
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
  // A close of the window meanwhile ends the wait (and the program, as after any close).
  if (!win32::pump_until([&] { return outcome->done || window_.destroyed(); }))
    return fail("the program ended while the view was made");
  if (window_.destroyed()) return fail("the window was closed while the view was made");
  if (auto s = check(outcome->result, "the engine could not make the view"); !s) return s;
  if (!outcome->controller) return fail("the engine made no view");
  controller_ = outcome->controller;
  if (auto s = check(controller_->get_CoreWebView2(&view_), "the view has no web view"); !s) {
    close_engine();
    return s;
  }
  // The engine's child window went on top of the window's others.
  window_.keep_edges_on_top();

  apply_view_settings(controller_.Get(), view_.Get(), options_);
  if (auto s = apply_bounds(); !s) return s;
  controller_->put_IsVisible(TRUE);

  // Every view's messages pass the permission check (a view without the
  // bridge receives none from the engine).
  std::vector<std::string> scripts;
  for (const std::string& script : options_.main_frame_scripts) scripts.push_back(top_level_only(script));
  if (options_.command_bridge) scripts.push_back(bridge_script(options_.drag_regions));
  if (auto s = add_document_scripts(view_.Get(), scripts, window_); !s) return s;
  if (auto s = check(serve_local_pages(view_.Get(), environment_.Get(), context_.local_pages),
                     "the engine refused the local pages");
      !s)
    return s;
  bind_events();
  return {};
}

void Wv2WebView::bind_events() {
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
          [this](ICoreWebView2* sender, ICoreWebView2NewWindowRequestedEventArgs* args) {
            if (sender == nullptr || args == nullptr) return S_OK;
            // Handled without a window: the shell opens no second window,
            // and the program hears of the requests it would make itself.
            args->put_Handled(TRUE);
            if (!new_window_asked_for(sender, args, options_.top_level_origins)) return S_OK;
            LPWSTR uri = nullptr;
            if (FAILED(args->get_Uri(&uri))) return S_OK;
            auto target = url::Url::parse(take_string(uri));
            if (options_.on_new_window && target) options_.on_new_window(*target);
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
  guard_frames(view_.Get());
  watch_browser_process(view_.Get());
  end_first_page_on_process_failure(view_.Get(), first_page_end_);
  if (unseen_pause_) unseen_pause_->watch(view_.Get());
  bind_features(view_.Get(), *this, window_.hwnd(), options_.features);
  notifications_.reset();
  if (options_.features)
    notifications_ = std::make_unique<PageNotifications>(view_.Get(), *this, window_.hwnd(),
                                                         std::make_shared<const FeatureRules>(*options_.features));
  bind_requests(view_.Get(), options_, context_.identifier, [this] { return ViewNavigation{current_secret_, navigating_, referrer_}; },
                [this](const ProcessGone& gone) {
                  if (options_.on_process_gone) options_.on_process_gone(*this, gone);
                });
}

void Wv2WebView::engine_closed() {
  // The engine closed the controller with its browser process: every call
  // on it would fail, so none is made.
  notifications_.reset();
  controller_.Reset();
  view_.Reset();
  environment_.Reset();
  if (unseen_pause_) unseen_pause_->watch(nullptr);
  first_page_end_->reached();
}

void Wv2WebView::close_engine() {
  // The page hears of its notifications' end while it is still there.
  if (notifications_ && controller_) notifications_->withdraw();
  if (controller_) controller_->Close();
  engine_closed();
}

Status Wv2WebView::reopen() {
  if (window_.destroyed()) return fail("the view \"" + label_ + "\" is gone with its window");
  return attach();
}

void Wv2WebView::report_engine_end() {
  ProcessGone gone{navigating_.empty() ? shown_ : navigating_, current_secret_, ProcessEndReason::crashed};
  navigating_.clear();
  referrer_.clear();
  if (options_.on_process_gone) {
    options_.on_process_gone(*this, gone);
    return;
  }
  first_page_opened_ = false;
  (void)open_first_page();
}

Status Wv2WebView::alive() const {
  if (window_.destroyed()) return fail("the view \"" + label_ + "\" is gone with its window");
  if (!controller_) return fail("the view \"" + label_ + "\" is closed: the web engine ended");
  return {};
}

Status Wv2WebView::apply_bounds() {
  if (!controller_) return fail("the view \"" + label_ + "\" is closed: the web engine ended");
  return check(controller_->put_Bounds(bounds_), "the view could not be placed");
}

Status Wv2WebView::set_position(PhysicalPosition position) {
  if (window_.destroyed()) return alive();
  // Kept while the view is closed, for the controller that replaces it.
  const LONG width = bounds_.right - bounds_.left, height = bounds_.bottom - bounds_.top;
  bounds_ = {position.x, position.y, position.x + width, position.y + height};
  return apply_bounds();
}

Status Wv2WebView::set_size(PhysicalSize size) {
  if (window_.destroyed()) return alive();
  bounds_.right = bounds_.left + static_cast<LONG>(size.width);
  bounds_.bottom = bounds_.top + static_cast<LONG>(size.height);
  return apply_bounds();
}

Status Wv2WebView::set_focus() {
  if (auto a = alive(); !a) return a;
  // The view that took the focus takes it back whenever the window is
  // activated again (Alt+Tab, the taskbar).
  window_.on_activated([this, alive = alive_] {
    if (*alive && controller_) controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
  });
  return check(controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC), "the view could not take focus");
}

Status Wv2WebView::navigate(const url::Url& address, AddressSecrecy secrecy) {
  if (auto a = alive(); !a) return a;
  first_page_opened_ = true;  // the program's address replaces a first page still waiting
  // Set first: the engine may raise the start before the call returns.
  next_secret_ = secrecy == AddressSecrecy::secret;
  const std::wstring target = win32::wide(address.href());
  if (secrecy == AddressSecrecy::ordinary) return check(view_->Navigate(target.c_str()), "the view could not navigate");
  // The request says "no-store", so the response is not cached under the
  // secret address; what the engine records of the visit is cleared once
  // the page has loaded (forget_secret_address).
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
  Result<std::string> result = context_.dispatch
                                   ? context_.dispatch(request)
                                   : Result<std::string>(fail("no command is allowed: " + call->command));
  // The command may have closed the window, and the view with it.
  if (view_) view_->PostWebMessageAsJson(win32::wide(bridge_answer(call->id, result)).c_str());
}

}  // namespace tovra::shell::wv2

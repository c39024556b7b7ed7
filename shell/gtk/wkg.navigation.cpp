// A view's main-frame navigations on WebKit's signals: the program's hook at
// the policy decisions (and at the failures of loads never judged), the
// page-load watcher at load failures, and the loads of secret addresses,
// whose record the engine's disk cache is cleared of.
#include <cstdio>

#include "tovra/shell/local_pages.h"
#include "wkg.download.h"
#include "wkg.load_error.h"
#include "wkg.webview.h"

namespace tovra::shell::gtk {
namespace {

// Addresses whose load WebKit starts through its network stack or a
// registered scheme handler, and so reports to the main frame's load events.
bool is_loaded_address(const url::Url& address) {
  return address.scheme() == "http" || address.scheme() == "https" || address.scheme() == kLocalPageScheme;
}

// "message (domain code)", so that a diagnostic names the error exactly.
std::string describe_error(const GError* error) {
  if (!error) return "unknown error";
  return std::string(error->message) + " (" + g_quark_to_string(error->domain) + " " + std::to_string(error->code) + ")";
}

// The engine marks the request of a main frame's navigation
// "Sec-Fetch-Dest: document" and a child frame's "iframe" (or "frame"); a
// page cannot set the header. Without it, the request is no main frame's.
bool is_main_frame_request(WebKitURIRequest* request) {
  SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request);
  const char* destination = headers ? soup_message_headers_get_one(headers, "Sec-Fetch-Dest") : nullptr;
  return destination && g_ascii_strcasecmp(destination, "document") == 0;
}

}  // namespace

Status WkgWebView::navigate(const url::Url& address, AddressSecrecy secrecy) {
  if (auto a = alive(); !a) return a;
  first_page_wait_.reset();  // the program's address replaces a first page still waiting
  ++navigations_;
  secrets_.navigation_asked(secrecy);
  if (secrecy == AddressSecrecy::ordinary) {
    webkit_web_view_load_uri(view_.get(), address.href().c_str());
    return {};
  }
  // The network process keeps the response to a navigation in its disk cache
  // under the full address unless the request itself says "no-store"; the
  // response's own headers are the web app's business.
  auto request = adopt(webkit_uri_request_new(address.href().c_str()));
  soup_message_headers_replace(webkit_uri_request_get_http_headers(request.get()), "Cache-Control", "no-store");
  // "no-store" does not reach the record of the subresources a page loaded
  // (kept to revalidate them early on the next visit), which is stored under
  // the address the load started from even after a redirect. No request
  // header prevents it, and removing an origin's data leaves it, so the whole
  // disk cache is cleared once it may have been written.
  if (!secret_watched_) {
    g_signal_connect(view_.get(), "load-changed", G_CALLBACK(on_secret_load_changed), this);
    secret_watched_ = true;
  }
  if (secret_timer_) g_source_remove(secret_timer_);
  secret_timer_ = 0;
  secret_load_ = SecretLoad::requested;
  webkit_web_view_load_request(view_.get(), request.get());
  return {};
}

void WkgWebView::on_secret_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* self = static_cast<WkgWebView*>(data);
  // The record is written when the view's next page starts loading, or once
  // the page has loaded nothing more for a few seconds.
  // (A load it replaced may still report its end: only the events after its
  // own start count.)
  if (self->secret_load_ == SecretLoad::requested && event == WEBKIT_LOAD_STARTED)
    self->secret_load_ = SecretLoad::loading;
  if (self->secret_load_ == SecretLoad::shown && event == WEBKIT_LOAD_COMMITTED) self->forget_secret_address();
  if (self->secret_load_ == SecretLoad::loading && event == WEBKIT_LOAD_FINISHED) {
    self->secret_load_ = SecretLoad::shown;
    self->secret_timer_ = g_timeout_add_seconds(
        15,
        [](gpointer view) -> gboolean {
          static_cast<WkgWebView*>(view)->secret_timer_ = 0;
          static_cast<WkgWebView*>(view)->forget_secret_address();
          return G_SOURCE_REMOVE;
        },
        self);
  }
}

void WkgWebView::forget_secret_address() {
  if (secret_timer_) g_source_remove(secret_timer_);
  secret_timer_ = 0;
  secret_load_ = SecretLoad::none;
  WebKitWebsiteDataManager* data = webkit_web_view_get_website_data_manager(view_.get());
  webkit_website_data_manager_clear(data, WEBKIT_WEBSITE_DATA_DISK_CACHE, 0, nullptr, nullptr, nullptr);
}

Status WkgWebView::watch_load_failures(std::function<void(WebView&, const LoadFailure&)> watcher) {
  if (auto a = alive(); !a) return a;
  if (!watcher) return fail("an empty load watcher");
  if (watcher_) return fail("the view \"" + label_ + "\" is already watched");
  watcher_ = std::move(watcher);
  // Installed from the event loop, as the program asked: after the current
  // handler (the setup step) has returned.
  watch_source_ = g_idle_add(
      [](gpointer data) -> gboolean {
        auto* self = static_cast<WkgWebView*>(data);
        self->watch_source_ = 0;
        self->watching_ = true;
        return G_SOURCE_REMOVE;
      },
      this);
  return {};
}

gboolean WkgWebView::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                      gpointer data) {
  auto* self = static_cast<WkgWebView*>(data);
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    if (!self->on_navigation_ || !webkit_response_policy_decision_is_main_frame_main_resource(response)) return FALSE;
    self->judged_ = true;
    const char* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
    if (self->allows(uri)) return download_top_level_attachment(self->view_.get(), response);
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = webkit_uri_request_get_uri(request);

  // A redirect that the guard stops fails under the address that redirected,
  // before the view's load events tell of it: remember where the main
  // frame's was bound. A child frame's redirect asks here too and must not
  // steer that decision.
  if (webkit_navigation_action_is_redirect(action) && is_main_frame_request(request)) {
    auto target = url::Url::parse(uri ? uri : "");
    if (target && self->guard_.stops(*target)) self->stopped_redirect_ = target->href();
  }

  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    // The shell opens no second window; the program hears of the request and
    // may send the address elsewhere.
    auto target = url::Url::parse(uri ? uri : "");
    if (self->on_new_window_ && target) self->on_new_window_(*target);
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (!self->on_navigation_) return FALSE;
  // WebKitGTK asks this for child frames too and does not say which frame
  // navigates, so nothing that could be a child frame's is judged here: the
  // navigation goes ahead, and the main frame's comes back to the program at
  // its main resource's response or at its failure, both of which name the
  // main frame. WebKit fails a scheme it cannot load (mailto:, tel:, an
  // application's own) with "cannot show", and a redirect to one too; in a
  // child frame that failure stays inside the frame. (about: loads nothing
  // and fails nothing: the program hears of it only as a clicked link.)
  auto click = self->links_ ? self->links_->take(uri ? uri : "") : TopFrameLinks::Click{};
  // A download link of the top frame's document: the download that this
  // navigation turns into is the top document's.
  if (click.download) expect_link_download(self->view_.get(), uri);
  bool clicked = click.following;
  auto target = url::Url::parse(uri ? uri : "");
  if (!clicked || (target && is_loaded_address(*target))) return FALSE;
  // A link of the top frame's own document, clicked: judged before WebKit
  // starts to leave the page (which would run its unload handlers and stop
  // its loads), as a browser hands such a link over.
  if (self->allows(uri)) return FALSE;
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

bool WkgWebView::allows(const char* uri) {
  auto target = url::Url::parse(uri ? uri : "");
  return target && on_navigation_(*target);  // an address the program cannot read is not followed
}

// A load the guard stopped never reached its server: the program decides about
// the address it was bound for, and the view stays on its page either way.
void WkgWebView::judge_stopped_load(const char* uri) {
  auto target = url::Url::parse(uri ? uri : "");
  std::string address = target && guard_.stops(*target) ? target->href() : stopped_redirect_;
  stopped_redirect_.clear();
  if (address.empty() || !allows(address.c_str())) return;
  // The guard and the program disagree; the page cannot load all the same.
  std::fprintf(stderr, "[desktop] %s was stopped before it loaded\n", address.c_str());
}

GtkWidget* WkgWebView::on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
  // window.open() asks for its window here, without a new-window policy
  // decision first (links with a new-window target were refused above and
  // never come here): the program hears of the request all the same.
  auto* self = static_cast<WkgWebView*>(data);
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  auto target = url::Url::parse(uri ? uri : "");
  if (self->on_new_window_ && target) self->on_new_window_(*target);
  return nullptr;  // no new windows
}

void WkgWebView::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* self = static_cast<WkgWebView*>(data);
  self->secrets_.load_changed(event);
  // The failed load finishes first, then the error page loads.
  if (self->error_page_ != ErrorPage::none) {
    if (event == WEBKIT_LOAD_STARTED) self->error_page_ = ErrorPage::loading;
    if (event == WEBKIT_LOAD_FINISHED && self->error_page_ == ErrorPage::loading) self->error_page_ = ErrorPage::none;
    return;
  }
  if (event == WEBKIT_LOAD_STARTED) {
    self->load_failed_ = self->judged_ = false;
    self->stopped_redirect_.clear();
  }
  // A failed load finishes too; it has been reported as a failure already.
  if (event == WEBKIT_LOAD_FINISHED && !self->load_failed_ && self->on_page_load_) self->on_page_load_(true);
}

gboolean WkgWebView::on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer data) {
  auto* self = static_cast<WkgWebView*>(data);
  if (self->on_navigation_ && blocked_by_rule_list(error)) {
    self->judged_ = self->load_failed_ = true;
    self->judge_stopped_load(uri);
    return TRUE;
  }
  // Stopped: replaced by another navigation, or refused at its response.
  bool stopped = g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
                 g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) ||
                 g_error_matches(error, WEBKIT_PLUGIN_ERROR, WEBKIT_PLUGIN_ERROR_WILL_HANDLE_LOAD);
  // A load that failed before any response was never judged: the program
  // decides now, and a refused address leaves the view on its page, with no
  // error page and no failure to report. A stopped load is gone either way.
  if (self->on_navigation_ && !self->judged_ && !stopped) {
    self->judged_ = true;
    if (!self->allows(uri)) {
      self->load_failed_ = true;  // its end is no finished load either
      return TRUE;
    }
  }
  self->load_failed_ = true;
  if (self->on_page_load_) self->on_page_load_(false);
  if (self->watching_) {
    LoadFailure failure{uri ? uri : "", classify_load_error(error), describe_error(error),
                        self->secrets_.load_in_progress()};
    unsigned before = self->navigations_;
    self->watcher_(*self, failure);
    // When the watcher sent the view elsewhere, WebKit must not replace that
    // navigation with its own error page.
    if (self->navigations_ != before) return TRUE;
  }
  // WebKit now loads its own error page, except for a stopped load; that
  // page's load is not the program's to hear of.
  if (!stopped) self->error_page_ = ErrorPage::expected;
  return FALSE;
}

}  // namespace tovra::shell::gtk

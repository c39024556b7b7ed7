// The fake engine's core view. Like the engine, it answers the program's
// navigations and scripts at a later turn of the message loop: a document
// is created with the scripts whose completion has run by then.
#include "fake_view.h"

#include "fake_frames.h"

namespace tovra::shell::wv2::fake {
namespace {

std::string bool_text(BOOL value) { return value ? "true" : "false"; }

}  // namespace

HRESULT Settings::put(const char* name, BOOL value) {
  if (owner_.closed()) return owner_.closed_call(std::string("put_") + name);
  record(owner_.name() + "\tput_" + name + "\t" + bool_text(value));
  values[name] = value != FALSE;
  return S_OK;
}

HRESULT Settings::get(const char* name, BOOL* out) {
  if (owner_.closed()) return owner_.closed_call(std::string("get_") + name);
  auto found = values.find(name);
  // Every one of these settings is on by default.
  return put_out<BOOL>(found == values.end() || found->second, out);
}

HRESULT Profile::ClearBrowsingData(COREWEBVIEW2_BROWSING_DATA_KINDS kinds,
                                   ICoreWebView2ClearBrowsingDataCompletedHandler* done) {
  if (owner_.closed()) return owner_.closed_call("ClearBrowsingData");
  record(owner_.name() + "\tClearBrowsingData\t" + std::to_string(static_cast<int>(kinds)) + "\t" +
         (done != nullptr ? "with a completion handler" : "without a completion handler"));
  ComPtr<ICoreWebView2ClearBrowsingDataCompletedHandler> handler(done);
  if (handler)
    later([handler] {
      EngineHandler running;
      handler->Invoke(S_OK);
    });
  return S_OK;
}

FakeView::FakeView(ComPtr<ICoreWebView2Environment> environment, HWND parent, int number)
    : environment_(std::move(environment)), parent_(parent), name_("view" + std::to_string(number)) {
  settings_.Attach(new Settings(*this));
  profile_.Attach(new Profile(*this));
}

HRESULT FakeView::QueryInterface(REFIID iid, void** out) {
  return query<ICoreWebView2_27, ICoreWebView2_26, ICoreWebView2_25, ICoreWebView2_24, ICoreWebView2_23, ICoreWebView2_22, ICoreWebView2_21, ICoreWebView2_20,
               ICoreWebView2_19, ICoreWebView2_18, ICoreWebView2_17, ICoreWebView2_16, ICoreWebView2_15,
               ICoreWebView2_14, ICoreWebView2_13, ICoreWebView2_12, ICoreWebView2_11, ICoreWebView2_10, ICoreWebView2_9,
               ICoreWebView2_8, ICoreWebView2_7, ICoreWebView2_6, ICoreWebView2_5, ICoreWebView2_4, ICoreWebView2_3,
               ICoreWebView2_2, ICoreWebView2>(static_cast<ICoreWebView2_27*>(this), iid, out);
}

HRESULT FakeView::closed_call(const std::string& method) {
  violation(name_ + "\t" + method + " on a closed view");
  return kClosed;
}

HRESULT FakeView::get_Settings(ICoreWebView2Settings** out) {
  if (closed_) return closed_call("get_Settings");
  return give_object(ComPtr<ICoreWebView2Settings>(settings_.Get()), out);
}

HRESULT FakeView::get_Source(LPWSTR* out) {
  if (closed_) return closed_call("get_Source");
  return give(source_, out);
}

HRESULT FakeView::Navigate(LPCWSTR uri) {
  if (closed_) return closed_call("Navigate");
  std::string target = uri ? win32::utf8(uri) : "";
  record(name_ + "\tNavigate\t" + target);
  later_navigation(target);
  return S_OK;
}

HRESULT FakeView::NavigateWithWebResourceRequest(ICoreWebView2WebResourceRequest* request) {
  if (closed_) return closed_call("NavigateWithWebResourceRequest");
  if (request == nullptr) return E_POINTER;
  auto* fake = static_cast<ResourceRequest*>(request);
  record(name_ + "\tNavigateWithWebResourceRequest\t" + fake->uri() + "\t" + fake->headers());
  later_navigation(fake->uri());
  return S_OK;
}

HRESULT FakeView::AddScriptToExecuteOnDocumentCreated(
    LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* done) {
  if (closed_) return closed_call("AddScriptToExecuteOnDocumentCreated");
  scripts_.push_back(script ? win32::utf8(script) : "");
  record(name_ + "\tAddScriptToExecuteOnDocumentCreated\t" + std::to_string(scripts_.back().size()) + " characters");
  // In force once the completion has run: a turn later than a navigation
  // asked for at the same time, as the engine is free to take.
  const std::size_t count = scripts_.size();
  ComPtr<FakeView> self(this);
  ComPtr<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler> handler(done);
  later(
      [self, handler, count] {
        if (self->closed_) return;
        self->scripts_in_force_ = std::max(self->scripts_in_force_, count);
        if (!handler) return;
        EngineHandler running;
        handler->Invoke(S_OK, (L"script" + std::to_wstring(count)).c_str());
      },
      2);
  return S_OK;
}

HRESULT FakeView::AddWebResourceRequestedFilter(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) {
  if (closed_) return closed_call("AddWebResourceRequestedFilter");
  filters_.push_back(uri ? win32::utf8(uri) : "");
  record(name_ + "\tAddWebResourceRequestedFilter\t" + filters_.back() + "\t" + std::to_string(context));
  return S_OK;
}

HRESULT FakeView::PostWebMessageAsJson(LPCWSTR json) {
  if (closed_) return closed_call("PostWebMessageAsJson");
  posted_.push_back(json ? win32::utf8(json) : "");
  record(name_ + "\tPostWebMessageAsJson\t" + posted_.back());
  return S_OK;
}

HRESULT FakeView::get_Profile(ICoreWebView2Profile** out) {
  if (closed_) return closed_call("get_Profile");
  return give_object(ComPtr<ICoreWebView2Profile>(profile_.Get()), out);
}

HRESULT FakeView::ExecuteScript(LPCWSTR script, ICoreWebView2ExecuteScriptCompletedHandler* done) {
  if (closed_) return closed_call("ExecuteScript");
  std::string text = script ? win32::utf8(script) : "";
  record(name_ + "\tExecuteScript\t" + text);
  if (navigation_pending_) pending_scripts_.push_back(text);
  else run_.push_back({document_, source_, text});
  ComPtr<ICoreWebView2ExecuteScriptCompletedHandler> handler(done);
  if (handler)
    later([handler] {
      EngineHandler running;
      handler->Invoke(S_OK, L"null");
    });
  return S_OK;
}

std::optional<bool> FakeView::setting(const std::string& name) const {
  auto found = settings_->values.find(name);
  if (found == settings_->values.end()) return std::nullopt;
  return found->second;
}

bool FakeView::start_navigation(const std::string& uri, bool user_initiated) {
  if (closed_ || !raise_starting(uri, user_initiated, "", false)) return false;
  std::string address = uri;
  for (int hops = 0; hops < 20 && redirects_.count(address) > 0; ++hops) {
    address = redirects_[address];
    if (!raise_starting(address, user_initiated, "", true)) return false;
  }
  if (!engine_loads(address)) {
    // No document: the page stays, and the navigation fails.
    launch_program(address, source_ == "about:blank" ? "" : origin_of(source_), user_initiated);
    complete(false, COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED);
    return false;
  }
  documents_.push_back(Document{address, {scripts_.begin(), scripts_.begin() + static_cast<long>(scripts_in_force_)}});
  record(name_ + "\tDocumentCreated\t" + address + "\t" + std::to_string(scripts_in_force_) + " of " +
         std::to_string(scripts_.size()) + " scripts");
  source_ = address;
  complete(true, COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN);
  return true;
}

bool FakeView::begin_navigation(const std::string& uri, const std::string& referrer) {
  return !closed_ && raise_starting(uri, true, referrer, false);
}

bool FakeView::raise_starting(const std::string& uri, bool user_initiated, const std::string& referrer,
                              bool redirect) {
  // A redirect goes on with the navigation's id.
  const UINT64 id = redirect ? navigation_id_ : ++navigation_id_;
  record(name_ + "\tNavigationStarting\t" + uri + (redirect ? "\tredirected" : ""));
  ComPtr<NavigationStarting> args;
  args.Attach(new NavigationStarting(uri, user_initiated, id, referrer, redirect));
  starting_.raise(static_cast<ICoreWebView2*>(this), static_cast<ICoreWebView2NavigationStartingEventArgs*>(args.Get()));
  if (args->cancelled()) {
    record(name_ + "\tNavigationCancelled\t" + uri);
    return false;
  }
  navigation_pending_ = true;
  return true;
}

void FakeView::fail_navigation(const std::string& uri, COREWEBVIEW2_WEB_ERROR_STATUS status) {
  if (closed_) return;
  // The engine shows the failed address as the view's source.
  source_ = uri;
  complete(false, status);
}

void FakeView::later_navigation(const std::string& uri) {
  ComPtr<FakeView> self(this);
  later([self, uri] { self->start_navigation(uri, false); });
}

void FakeView::complete(bool success, COREWEBVIEW2_WEB_ERROR_STATUS status) {
  // A new document (the page's, or the engine's error page), with the
  // scripts run since the navigation started.
  ++document_;
  navigation_pending_ = false;
  for (auto& script : pending_scripts_) run_.push_back({document_, source_, std::move(script)});
  pending_scripts_.clear();
  record(name_ + "\tNavigationCompleted\t" + source_ + "\t" +
         (success ? std::string("success") : "web error status " + std::to_string(static_cast<int>(status))));
  ComPtr<NavigationCompleted> args;
  args.Attach(new NavigationCompleted(success, status, navigation_id_));
  completed_.raise(static_cast<ICoreWebView2*>(this), static_cast<ICoreWebView2NavigationCompletedEventArgs*>(args.Get()));
}

ResourceAnswer FakeView::request_resource(const std::string& uri) {
  ComPtr<ResourceRequest> request;
  request.Attach(new ResourceRequest(uri, "GET", ""));
  ComPtr<ResourceRequested> args;
  args.Attach(new ResourceRequested(request));
  resource_.raise(static_cast<ICoreWebView2*>(this), static_cast<ICoreWebView2WebResourceRequestedEventArgs*>(args.Get()));
  ResourceAnswer answer;
  if (ResourceResponse* response = args->response())
    answer = {true, response->status(), response->reason(), response->headers(), response->body()};
  return answer;
}

void FakeView::post_web_message(const std::string& source, const std::string& json) {
  ComPtr<WebMessage> args;
  args.Attach(new WebMessage(source, json));
  message_.raise(static_cast<ICoreWebView2*>(this), static_cast<ICoreWebView2WebMessageReceivedEventArgs*>(args.Get()));
}

DownloadAnswer FakeView::start_download(const std::string& uri, const std::string& proposed_path) {
  ComPtr<DownloadOperation> operation;
  operation.Attach(new DownloadOperation(uri, proposed_path));
  ComPtr<DownloadStarting> args;
  args.Attach(new DownloadStarting(operation));
  download_.raise(static_cast<ICoreWebView2*>(this), static_cast<ICoreWebView2DownloadStartingEventArgs*>(args.Get()));
  downloads_.push_back(operation);
  return {args->cancelled(), args->handled(), operation->path(), downloads_.size() - 1};
}

void FakeView::finish_download(std::size_t download, const std::string& content) {
  if (download < downloads_.size()) downloads_[download]->finish(content);
}

void FakeView::interrupt_download(std::size_t download) {
  if (download < downloads_.size()) downloads_[download]->interrupt();
}

bool FakeView::request_basic_authentication(const std::string& uri) {
  ComPtr<BasicAuthentication> args;
  args.Attach(new BasicAuthentication(uri));
  basic_.raise(static_cast<ICoreWebView2*>(this),
               static_cast<ICoreWebView2BasicAuthenticationRequestedEventArgs*>(args.Get()));
  return args->cancelled();
}

void FakeView::end_render_process() {
  record(name_ + "\tProcessFailed\trender process exited");
  ComPtr<ProcessFailed> args;
  args.Attach(new ProcessFailed(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED));
  process_.raise(static_cast<ICoreWebView2*>(this), static_cast<ICoreWebView2ProcessFailedEventArgs*>(args.Get()));
}

void FakeView::browser_process_ended() {
  if (closed_) return;
  // Closed before its handlers hear of it: nothing of the view answers
  // them, and the engine's window in the program's window is gone.
  closed_ = true;
  if (IsWindow(host_)) DestroyWindow(host_);
  host_ = nullptr;
  record(name_ + "\tProcessFailed\tbrowser process exited");
  ComPtr<ProcessFailed> args;
  args.Attach(new ProcessFailed(COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED));
  process_.raise(static_cast<ICoreWebView2*>(this), static_cast<ICoreWebView2ProcessFailedEventArgs*>(args.Get()));
}

}  // namespace tovra::shell::wv2::fake

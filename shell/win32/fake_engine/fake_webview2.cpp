// The fake engine's environment, controllers and views. Like the engine, it
// answers creation requests and the program's navigations at a later turn
// of the message loop.
#include "fake_webview2.h"

#include <cstdio>
#include <memory>
#include <mutex>

#include "fake_objects.h"
#include "win32.tasks.h"

namespace tovra::shell::wv2::fake {
namespace {

std::mutex lines_lock;
std::vector<std::string> lines;
std::string log_path;

std::string bool_text(BOOL value) { return value ? "true" : "false"; }

template <class H>
class Event {
 public:
  HRESULT add(H* handler, EventRegistrationToken* token) {
    if (handler == nullptr || token == nullptr) return E_POINTER;
    token->value = ++next_;
    handlers_.emplace_back(next_, handler);
    return S_OK;
  }
  HRESULT remove(EventRegistrationToken token) {
    std::erase_if(handlers_, [&](const auto& entry) { return entry.first == token.value; });
    return S_OK;
  }
  template <class... A>
  void raise(A... args) {
    auto current = handlers_;  // a handler may add or remove others
    for (auto& [token, handler] : current) handler->Invoke(args...);
  }
  bool empty() const { return handlers_.empty(); }

 private:
  INT64 next_ = 0;
  std::vector<std::pair<INT64, ComPtr<H>>> handlers_;
};

class FakeView;
std::vector<FakeView*> made;  // every view lives as long as the process

class Settings final : public Stub_ICoreWebView2Settings3, public ComObject<Settings> {
 public:
  explicit Settings(std::string owner) : owner_(std::move(owner)) {}
  TOVRA_COM_UNKNOWN(ICoreWebView2Settings3, ICoreWebView2Settings2, ICoreWebView2Settings)
  HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL value) override {
    record(owner_ + "\tput_IsWebMessageEnabled\t" + bool_text(value));
    web_messages = value != FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_IsWebMessageEnabled(BOOL* out) override {
    return put_out<BOOL>(web_messages.value_or(true), out);
  }
  HRESULT STDMETHODCALLTYPE put_AreBrowserAcceleratorKeysEnabled(BOOL value) override {
    record(owner_ + "\tput_AreBrowserAcceleratorKeysEnabled\t" + bool_text(value));
    browser_keys = value != FALSE;
    return S_OK;
  }
  std::optional<bool> web_messages, browser_keys;

 private:
  std::string owner_;
};

class Profile final : public Stub_ICoreWebView2Profile2, public ComObject<Profile> {
 public:
  explicit Profile(std::string owner) : owner_(std::move(owner)) {}
  TOVRA_COM_UNKNOWN(ICoreWebView2Profile2, ICoreWebView2Profile)
  HRESULT STDMETHODCALLTYPE ClearBrowsingData(COREWEBVIEW2_BROWSING_DATA_KINDS kinds,
                                              ICoreWebView2ClearBrowsingDataCompletedHandler* done) override {
    record(owner_ + "\tClearBrowsingData\t" + std::to_string(static_cast<int>(kinds)));
    if (done != nullptr) done->Invoke(S_OK);
    return S_OK;
  }

 private:
  std::string owner_;
};

class FakeView final : public Stub_ICoreWebView2_13, public ComObject<FakeView>, public View {
 public:
  FakeView(ComPtr<ICoreWebView2Environment> environment, HWND parent, int number)
      : environment_(std::move(environment)), parent_(parent), name_("view" + std::to_string(number)) {
    settings_.Attach(new Settings(name_));
    profile_.Attach(new Profile(name_));
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return add_ref(); }
  ULONG STDMETHODCALLTYPE Release() override { return release(); }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    return query<ICoreWebView2_13, ICoreWebView2_12, ICoreWebView2_11, ICoreWebView2_10, ICoreWebView2_9,
                 ICoreWebView2_8, ICoreWebView2_7, ICoreWebView2_6, ICoreWebView2_5, ICoreWebView2_4,
                 ICoreWebView2_3, ICoreWebView2_2, ICoreWebView2>(static_cast<ICoreWebView2_13*>(this), iid, out);
  }

  // What the backend calls.
  HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** out) override {
    return give_object(ComPtr<ICoreWebView2Settings>(settings_.Get()), out);
  }
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* out) override { return give(source_, out); }
  HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override {
    std::string target = uri ? win32::utf8(uri) : "";
    record(name_ + "\tNavigate\t" + target);
    later_navigation(target);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE NavigateWithWebResourceRequest(ICoreWebView2WebResourceRequest* request) override {
    if (request == nullptr) return E_POINTER;
    auto* fake = static_cast<ResourceRequest*>(request);
    record(name_ + "\tNavigateWithWebResourceRequest\t" + fake->uri() + "\t" + fake->headers());
    later_navigation(fake->uri());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
      LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* done) override {
    scripts_.push_back(script ? win32::utf8(script) : "");
    record(name_ + "\tAddScriptToExecuteOnDocumentCreated\t" + std::to_string(scripts_.back().size()) + " characters");
    if (done != nullptr) done->Invoke(S_OK, L"script");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) override {
    filters_.push_back(uri ? win32::utf8(uri) : "");
    record(name_ + "\tAddWebResourceRequestedFilter\t" + filters_.back() + "\t" + std::to_string(context));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR json) override {
    posted_.push_back(json ? win32::utf8(json) : "");
    record(name_ + "\tPostWebMessageAsJson\t" + posted_.back());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR script, ICoreWebView2ExecuteScriptCompletedHandler* done) override {
    std::string text = script ? win32::utf8(script) : "";
    record(name_ + "\tExecuteScript\t" + text);
    if (navigation_pending_) pending_scripts_.push_back(text);
    else run_.push_back({document_, source_, text});
    if (done != nullptr) {
      ComPtr<ICoreWebView2ExecuteScriptCompletedHandler> handler(done);
      win32::post_task([handler] { handler->Invoke(S_OK, L"null"); });
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Profile(ICoreWebView2Profile** out) override {
    return give_object(ComPtr<ICoreWebView2Profile>(profile_.Get()), out);
  }

#define TOVRA_FAKE_EVENT(Name, Handler, member)                                        \
  HRESULT STDMETHODCALLTYPE add_##Name(Handler* h, EventRegistrationToken* t) override { \
    record(name_ + "\tadd_" #Name);                                                    \
    return member.add(h, t);                                                           \
  }                                                                                    \
  HRESULT STDMETHODCALLTYPE remove_##Name(EventRegistrationToken t) override { return member.remove(t); }
  TOVRA_FAKE_EVENT(NavigationStarting, ICoreWebView2NavigationStartingEventHandler, starting_)
  TOVRA_FAKE_EVENT(NavigationCompleted, ICoreWebView2NavigationCompletedEventHandler, completed_)
  TOVRA_FAKE_EVENT(NewWindowRequested, ICoreWebView2NewWindowRequestedEventHandler, new_window_)
  TOVRA_FAKE_EVENT(WebResourceRequested, ICoreWebView2WebResourceRequestedEventHandler, resource_)
  TOVRA_FAKE_EVENT(WebMessageReceived, ICoreWebView2WebMessageReceivedEventHandler, message_)
  TOVRA_FAKE_EVENT(DownloadStarting, ICoreWebView2DownloadStartingEventHandler, download_)
  TOVRA_FAKE_EVENT(PermissionRequested, ICoreWebView2PermissionRequestedEventHandler, permission_)
  TOVRA_FAKE_EVENT(BasicAuthenticationRequested, ICoreWebView2BasicAuthenticationRequestedEventHandler, basic_)
  TOVRA_FAKE_EVENT(ProcessFailed, ICoreWebView2ProcessFailedEventHandler, process_)
#undef TOVRA_FAKE_EVENT

  // Kept by the controller.
  RECT bounds_now{};
  bool visible_now = false;
  std::optional<bool> external_drop;

  // View.
  std::string name() const override { return name_; }
  HWND parent() const override { return parent_; }
  RECT bounds() const override { return bounds_now; }
  bool visible() const override { return visible_now; }
  std::string source() const override { return source_; }
  std::vector<std::string> scripts() const override { return scripts_; }
  std::vector<std::string> resource_filters() const override { return filters_; }
  std::vector<std::string> posted_messages() const override { return posted_; }
  std::optional<bool> web_messages_enabled() const override { return settings_->web_messages; }
  std::optional<bool> browser_keys_enabled() const override { return settings_->browser_keys; }
  std::optional<bool> external_drop_allowed() const override { return external_drop; }
  std::vector<ScriptRun> scripts_run() const override { return run_; }
  int document() const override { return document_; }
  bool page_throttled() const override { return !visible_now; }

  bool start_navigation(const std::string& uri, bool user_initiated) override {
    if (!raise_starting(uri, user_initiated)) return false;
    source_ = uri;
    complete(true, COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN, navigation_id_);
    return true;
  }
  bool begin_navigation(const std::string& uri, const std::string& referrer) override {
    return raise_starting(uri, true, referrer);
  }
  bool raise_starting(const std::string& uri, bool user_initiated, const std::string& referrer = "") {
    const UINT64 id = ++navigation_id_;
    record(name_ + "\tNavigationStarting\t" + uri);
    ComPtr<NavigationStarting> args;
    args.Attach(new NavigationStarting(uri, user_initiated, id, referrer));
    starting_.raise(static_cast<ICoreWebView2*>(this), static_cast<ICoreWebView2NavigationStartingEventArgs*>(args.Get()));
    if (args->cancelled()) {
      record(name_ + "\tNavigationCancelled\t" + uri);
      return false;
    }
    navigation_pending_ = true;
    return true;
  }
  void fail_navigation(const std::string& uri, COREWEBVIEW2_WEB_ERROR_STATUS status) override {
    // The engine shows the failed address as the view's source.
    source_ = uri;
    complete(false, status, navigation_id_);
  }
  bool request_new_window(const std::string& uri) override {
    ComPtr<NewWindowRequested> args;
    args.Attach(new NewWindowRequested(uri));
    new_window_.raise(static_cast<ICoreWebView2*>(this), static_cast<ICoreWebView2NewWindowRequestedEventArgs*>(args.Get()));
    return args->handled();
  }
  ResourceAnswer request_resource(const std::string& uri) override {
    ComPtr<ResourceRequest> request;
    request.Attach(new ResourceRequest(uri, "GET", ""));
    ComPtr<ResourceRequested> args;
    args.Attach(new ResourceRequested(request));
    resource_.raise(static_cast<ICoreWebView2*>(this), static_cast<ICoreWebView2WebResourceRequestedEventArgs*>(args.Get()));
    ResourceAnswer answer;
    if (ResourceResponse* response = args->response()) {
      answer = {true, response->status(), response->reason(), response->headers(), response->body()};
    }
    return answer;
  }
  void post_web_message(const std::string& source, const std::string& json) override {
    ComPtr<WebMessage> args;
    args.Attach(new WebMessage(source, json));
    message_.raise(static_cast<ICoreWebView2*>(this), static_cast<ICoreWebView2WebMessageReceivedEventArgs*>(args.Get()));
  }
  DownloadAnswer start_download(const std::string& uri, const std::string& proposed_path) override {
    ComPtr<DownloadStarting> args;
    args.Attach(new DownloadStarting(uri, proposed_path));
    download_.raise(static_cast<ICoreWebView2*>(this), static_cast<ICoreWebView2DownloadStartingEventArgs*>(args.Get()));
    return {args->cancelled(), args->path()};
  }
  COREWEBVIEW2_PERMISSION_STATE request_permission(const std::string& uri, COREWEBVIEW2_PERMISSION_KIND kind) override {
    ComPtr<PermissionRequested> args;
    args.Attach(new PermissionRequested(uri, kind));
    permission_.raise(static_cast<ICoreWebView2*>(this), static_cast<ICoreWebView2PermissionRequestedEventArgs*>(args.Get()));
    return args->state();
  }
  bool request_basic_authentication(const std::string& uri) override {
    ComPtr<BasicAuthentication> args;
    args.Attach(new BasicAuthentication(uri));
    basic_.raise(static_cast<ICoreWebView2*>(this),
                 static_cast<ICoreWebView2BasicAuthenticationRequestedEventArgs*>(args.Get()));
    return args->cancelled();
  }

 private:
  void later_navigation(const std::string& uri) {
    ComPtr<FakeView> self(this);
    win32::post_task([self, uri] { self->start_navigation(uri, false); });
  }
  void complete(bool success, COREWEBVIEW2_WEB_ERROR_STATUS status, UINT64 id) {
    // A new document (the page's, or the engine's error page), with the
    // scripts run since the navigation started.
    ++document_;
    navigation_pending_ = false;
    for (auto& script : pending_scripts_) run_.push_back({document_, source_, std::move(script)});
    pending_scripts_.clear();
    record(name_ + "\tNavigationCompleted\t" + source_ + "\t" +
           (success ? std::string("success") : "web error status " + std::to_string(static_cast<int>(status))));
    ComPtr<NavigationCompleted> args;
    args.Attach(new NavigationCompleted(success, status, id));
    completed_.raise(static_cast<ICoreWebView2*>(this),
                     static_cast<ICoreWebView2NavigationCompletedEventArgs*>(args.Get()));
  }

  ComPtr<ICoreWebView2Environment> environment_;
  HWND parent_;
  std::string name_;
  ComPtr<Settings> settings_;
  ComPtr<Profile> profile_;
  std::string source_ = "about:blank";
  std::vector<std::string> scripts_, filters_, posted_;
  UINT64 navigation_id_ = 0;
  int document_ = 0;
  bool navigation_pending_ = false;  // started and not cancelled, not completed yet
  std::vector<std::string> pending_scripts_;
  std::vector<ScriptRun> run_;
  Event<ICoreWebView2NavigationStartingEventHandler> starting_;
  Event<ICoreWebView2NavigationCompletedEventHandler> completed_;
  Event<ICoreWebView2NewWindowRequestedEventHandler> new_window_;
  Event<ICoreWebView2WebResourceRequestedEventHandler> resource_;
  Event<ICoreWebView2WebMessageReceivedEventHandler> message_;
  Event<ICoreWebView2DownloadStartingEventHandler> download_;
  Event<ICoreWebView2PermissionRequestedEventHandler> permission_;
  Event<ICoreWebView2BasicAuthenticationRequestedEventHandler> basic_;
  Event<ICoreWebView2ProcessFailedEventHandler> process_;
};

class Controller final : public Stub_ICoreWebView2Controller4, public ComObject<Controller> {
 public:
  explicit Controller(ComPtr<FakeView> view) : view_(std::move(view)) {}
  TOVRA_COM_UNKNOWN(ICoreWebView2Controller4, ICoreWebView2Controller3, ICoreWebView2Controller2,
                    ICoreWebView2Controller)
  HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** out) override {
    return give_object(ComPtr<ICoreWebView2>(static_cast<ICoreWebView2*>(view_.Get())), out);
  }
  HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) override {
    view_->bounds_now = bounds;
    record(view_->name() + "\tput_Bounds\t" + std::to_string(bounds.left) + "," + std::to_string(bounds.top) + "," +
           std::to_string(bounds.right - bounds.left) + "x" + std::to_string(bounds.bottom - bounds.top));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Bounds(RECT* out) override { return put_out(view_->bounds_now, out); }
  HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL value) override {
    view_->visible_now = value != FALSE;
    record(view_->name() + "\tput_IsVisible\t" + bool_text(value));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL* out) override { return put_out<BOOL>(view_->visible_now, out); }
  HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) override {
    record(view_->name() + "\tMoveFocus\t" + std::to_string(reason));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_AllowExternalDrop(BOOL value) override {
    view_->external_drop = value != FALSE;
    record(view_->name() + "\tput_AllowExternalDrop\t" + bool_text(value));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(COREWEBVIEW2_COLOR colour) override {
    char text[16];
    std::snprintf(text, sizeof text, "#%02x%02x%02x%02x", colour.A, colour.R, colour.G, colour.B);
    record(view_->name() + "\tput_DefaultBackgroundColor\t" + text);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override {
    record(view_->name() + "\tNotifyParentWindowPositionChanged");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Close() override {
    record(view_->name() + "\tClose");
    return S_OK;
  }

 private:
  ComPtr<FakeView> view_;
};

class Environment final : public Stub_ICoreWebView2Environment2, public ComObject<Environment> {
 public:
  TOVRA_COM_UNKNOWN(ICoreWebView2Environment2, ICoreWebView2Environment)
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* done) override {
    if (done == nullptr) return E_POINTER;
    ComPtr<FakeView> view;
    view.Attach(new FakeView(ComPtr<ICoreWebView2Environment>(this), parent, static_cast<int>(made.size()) + 1));
    view->AddRef();  // views live as long as the process, for the tests to reach
    made.push_back(view.Get());
    record(view->name() + "\tCreateCoreWebView2Controller");
    ComPtr<ICoreWebView2Controller> controller;
    controller.Attach(new Controller(view));
    ComPtr<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler> handler(done);
    win32::post_task([handler, controller] { handler->Invoke(S_OK, controller.Get()); });
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
                                                      ICoreWebView2WebResourceResponse** out) override {
    if (out == nullptr) return E_POINTER;
    *out = new ResourceResponse(content, status, reason ? win32::utf8(reason) : "", headers ? win32::utf8(headers) : "");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CreateWebResourceRequest(LPCWSTR uri, LPCWSTR method, IStream*, LPCWSTR headers,
                                                     ICoreWebView2WebResourceRequest** out) override {
    if (out == nullptr) return E_POINTER;
    *out = new ResourceRequest(uri ? win32::utf8(uri) : "", method ? win32::utf8(method) : "",
                               headers ? win32::utf8(headers) : "");
    return S_OK;
  }
};

}  // namespace

void record(const std::string& line) {
  std::lock_guard<std::mutex> hold(lines_lock);
  lines.push_back(line);
  if (log_path.empty()) return;
  if (FILE* file = std::fopen(log_path.c_str(), "ab")) {
    std::fprintf(file, "%s\n", line.c_str());
    std::fclose(file);
  }
}

std::string ResourceResponse::body() const {
  std::string bytes;
  if (!content_) return bytes;
  LARGE_INTEGER start{};
  content_->Seek(start, STREAM_SEEK_SET, nullptr);
  char piece[4096];
  ULONG read = 0;
  while (SUCCEEDED(content_->Read(piece, sizeof piece, &read)) && read > 0) bytes.append(piece, read);
  return bytes;
}

HRESULT STDAPICALLTYPE create_environment(PCWSTR, PCWSTR user_data_folder, ICoreWebView2EnvironmentOptions* options,
                                          ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* done) {
  if (done == nullptr) return E_POINTER;
  LPWSTR arguments = nullptr;
  std::string argument_text;
  if (options != nullptr && SUCCEEDED(options->get_AdditionalBrowserArguments(&arguments)))
    argument_text = take_string(arguments);
  record("environment\tCreateCoreWebView2EnvironmentWithOptions\t" + argument_text + "\t" +
         (user_data_folder ? win32::utf8(user_data_folder) : ""));
  ComPtr<ICoreWebView2Environment> environment;
  environment.Attach(new Environment());
  ComPtr<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler> handler(done);
  win32::post_task([handler, environment] { handler->Invoke(S_OK, environment.Get()); });
  return S_OK;
}

std::vector<std::string> calls() {
  std::lock_guard<std::mutex> hold(lines_lock);
  return lines;
}

void log_to(const std::string& path) {
  std::lock_guard<std::mutex> hold(lines_lock);
  log_path = path;
}

std::vector<View*> views() { return {made.begin(), made.end()}; }

void settle() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

}  // namespace tovra::shell::wv2::fake

// The fake engine's core view (ICoreWebView2 and its versions up to 27): what
// the program calls, the events it raises, and its documents.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "fake_downloads.h"
#include "fake_event.h"
#include "fake_objects.h"
#include "fake_notifications.h"
#include "fake_permissions.h"
#include "fake_webview2.h"

namespace tovra::shell::wv2::fake {

class FakeView;

// The view's settings, recorded by name as the program puts them.
class Settings final : public Stub_ICoreWebView2Settings3, public ComObject<Settings> {
 public:
  explicit Settings(FakeView& owner) : owner_(owner) {}
  TOVRA_COM_UNKNOWN(ICoreWebView2Settings3, ICoreWebView2Settings2, ICoreWebView2Settings)
  HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL value) override { return put("IsWebMessageEnabled", value); }
  HRESULT STDMETHODCALLTYPE get_IsWebMessageEnabled(BOOL* out) override { return get("IsWebMessageEnabled", out); }
  HRESULT STDMETHODCALLTYPE put_AreBrowserAcceleratorKeysEnabled(BOOL value) override {
    return put("AreBrowserAcceleratorKeysEnabled", value);
  }
  HRESULT STDMETHODCALLTYPE get_AreBrowserAcceleratorKeysEnabled(BOOL* out) override {
    return get("AreBrowserAcceleratorKeysEnabled", out);
  }
  HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL value) override {
    return put("AreDefaultContextMenusEnabled", value);
  }
  HRESULT STDMETHODCALLTYPE get_AreDefaultContextMenusEnabled(BOOL* out) override {
    return get("AreDefaultContextMenusEnabled", out);
  }
  HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL value) override { return put("IsZoomControlEnabled", value); }
  HRESULT STDMETHODCALLTYPE get_IsZoomControlEnabled(BOOL* out) override { return get("IsZoomControlEnabled", out); }
  HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL value) override { return put("IsStatusBarEnabled", value); }
  HRESULT STDMETHODCALLTYPE get_IsStatusBarEnabled(BOOL* out) override { return get("IsStatusBarEnabled", out); }

  std::map<std::string, bool> values;

 private:
  HRESULT put(const char* name, BOOL value);
  HRESULT get(const char* name, BOOL* out);
  FakeView& owner_;
};

class Profile final : public Stub_ICoreWebView2Profile2, public ComObject<Profile> {
 public:
  explicit Profile(FakeView& owner) : owner_(owner) {}
  TOVRA_COM_UNKNOWN(ICoreWebView2Profile2, ICoreWebView2Profile)
  HRESULT STDMETHODCALLTYPE ClearBrowsingData(COREWEBVIEW2_BROWSING_DATA_KINDS kinds,
                                              ICoreWebView2ClearBrowsingDataCompletedHandler* done) override;

 private:
  FakeView& owner_;
};

class FakeView final : public Stub_ICoreWebView2_27, public ComObject<FakeView>, public View {
 public:
  FakeView(ComPtr<ICoreWebView2Environment> environment, HWND parent, int number);
  ULONG STDMETHODCALLTYPE AddRef() override { return add_ref(); }
  ULONG STDMETHODCALLTYPE Release() override { return release(); }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;

  // What the program calls; each fails once the view is closed.
  HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** out) override;
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* out) override;
  HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override;
  HRESULT STDMETHODCALLTYPE NavigateWithWebResourceRequest(ICoreWebView2WebResourceRequest* request) override;
  HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
      LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* done) override;
  HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) override;
  HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR json) override;
  HRESULT STDMETHODCALLTYPE get_Profile(ICoreWebView2Profile** out) override;
  HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR script, ICoreWebView2ExecuteScriptCompletedHandler* done) override;
  HRESULT STDMETHODCALLTYPE get_ContainsFullScreenElement(BOOL* out) override;

#define TOVRA_FAKE_EVENT(Name, Handler, member)                                        \
  HRESULT STDMETHODCALLTYPE add_##Name(Handler* h, EventRegistrationToken* t) override { \
    if (closed_) return closed_call("add_" #Name);                                      \
    record(name_ + "\tadd_" #Name);                                                    \
    return member.add(h, t);                                                           \
  }                                                                                    \
  HRESULT STDMETHODCALLTYPE remove_##Name(EventRegistrationToken t) override { return member.remove(t); }
  TOVRA_FAKE_EVENT(NavigationStarting, ICoreWebView2NavigationStartingEventHandler, starting_)
  TOVRA_FAKE_EVENT(NavigationCompleted, ICoreWebView2NavigationCompletedEventHandler, completed_)
  TOVRA_FAKE_EVENT(FrameNavigationStarting, ICoreWebView2NavigationStartingEventHandler, frame_starting_)
  TOVRA_FAKE_EVENT(LaunchingExternalUriScheme, ICoreWebView2LaunchingExternalUriSchemeEventHandler, launching_)
  TOVRA_FAKE_EVENT(NewWindowRequested, ICoreWebView2NewWindowRequestedEventHandler, new_window_)
  TOVRA_FAKE_EVENT(WebResourceRequested, ICoreWebView2WebResourceRequestedEventHandler, resource_)
  TOVRA_FAKE_EVENT(WebMessageReceived, ICoreWebView2WebMessageReceivedEventHandler, message_)
  TOVRA_FAKE_EVENT(DownloadStarting, ICoreWebView2DownloadStartingEventHandler, download_)
  TOVRA_FAKE_EVENT(PermissionRequested, ICoreWebView2PermissionRequestedEventHandler, permission_)
  TOVRA_FAKE_EVENT(BasicAuthenticationRequested, ICoreWebView2BasicAuthenticationRequestedEventHandler, basic_)
  TOVRA_FAKE_EVENT(ProcessFailed, ICoreWebView2ProcessFailedEventHandler, process_)
  TOVRA_FAKE_EVENT(FrameCreated, ICoreWebView2FrameCreatedEventHandler, frame_created_)
  TOVRA_FAKE_EVENT(ContainsFullScreenElementChanged, ICoreWebView2ContainsFullScreenElementChangedEventHandler,
                   full_screen_)
  TOVRA_FAKE_EVENT(NotificationReceived, ICoreWebView2NotificationReceivedEventHandler, notification_)
  TOVRA_FAKE_EVENT(ScreenCaptureStarting, ICoreWebView2ScreenCaptureStartingEventHandler, screen_capture_)
#undef TOVRA_FAKE_EVENT

  // View.
  std::string name() const override { return name_; }
  HWND parent() const override { return parent_; }
  HWND host() const override { return host_; }
  bool closed() const override { return closed_; }
  RECT bounds() const override { return bounds_now; }
  bool visible() const override { return visible_now; }
  std::string source() const override { return source_; }
  std::vector<std::string> scripts() const override { return scripts_; }
  std::vector<Document> documents() const override { return documents_; }
  std::vector<std::string> resource_filters() const override { return filters_; }
  std::vector<std::string> posted_messages() const override { return posted_; }
  std::optional<bool> setting(const std::string& name) const override;
  std::optional<bool> external_drop_allowed() const override { return external_drop; }
  std::vector<ScriptRun> scripts_run() const override { return run_; }
  int document() const override { return document_; }
  bool page_throttled() const override { return !visible_now; }
  bool start_navigation(const std::string& uri, bool user_initiated) override;
  bool begin_navigation(const std::string& uri, const std::string& referrer) override;
  void fail_navigation(const std::string& uri, COREWEBVIEW2_WEB_ERROR_STATUS status) override;
  void redirect_to(const std::string& from, const std::string& to) override { redirects_[from] = to; }
  bool navigate_frame(const std::string& frame, const std::string& uri, bool user_initiated) override;
  bool request_new_window(const std::string& uri, const NewWindowAsk& ask) override;
  ResourceAnswer request_resource(const std::string& uri) override;
  void post_web_message(const std::string& source, const std::string& json) override;
  DownloadAnswer start_download(const std::string& uri, const std::string& proposed_path) override;
  void finish_download(std::size_t download, const std::string& content) override;
  void interrupt_download(std::size_t download) override;
  std::shared_ptr<const PermissionOutcome> request_permission(const std::string& uri, COREWEBVIEW2_PERMISSION_KIND kind,
                                                              const std::string& frame) override;
  std::shared_ptr<const ScreenCaptureOutcome> start_screen_capture(const std::string& uri,
                                                                   const std::string& frame) override;
  void add_frame(const std::string& name) override;
  std::shared_ptr<const NotificationOutcome> show_notification(const std::string& origin, const std::string& title,
                                                               const std::string& body) override;
  void close_notification() override;
  void set_full_screen_element(bool contains) override;
  bool request_basic_authentication(const std::string& uri) override;
  void end_render_process() override;

  // For the controller and the environment.
  ICoreWebView2Environment* environment() const { return environment_.Get(); }
  void set_host(HWND host) { host_ = host; }
  // Closed by the program (Controller::Close) or with the browser process.
  void close() { closed_ = true; }
  // The browser process ended: closed, then the event.
  void browser_process_ended();
  // Records a call made on the closed view and answers it.
  HRESULT closed_call(const std::string& method);

  RECT bounds_now{};
  bool visible_now = false;
  std::optional<bool> external_drop;

 private:
  bool raise_starting(const std::string& uri, bool user_initiated, const std::string& referrer, bool redirect);
  // A scheme the engine does not load: the launch event, then the program
  // unless cancelled. True when the program was started.
  bool launch_program(const std::string& uri, const std::string& initiating_origin, bool user_initiated);
  void later_navigation(const std::string& uri);
  void complete(bool success, COREWEBVIEW2_WEB_ERROR_STATUS status);

  ComPtr<ICoreWebView2Environment> environment_;
  HWND parent_;
  HWND host_ = nullptr;
  std::string name_;
  bool closed_ = false;
  ComPtr<Settings> settings_;
  ComPtr<Profile> profile_;
  std::string source_ = "about:blank";
  std::vector<std::string> scripts_, filters_, posted_;
  std::size_t scripts_in_force_ = 0;
  std::vector<Document> documents_;
  std::map<std::string, std::string> redirects_;
  std::vector<ComPtr<DownloadOperation>> downloads_;
  UINT64 navigation_id_ = 0;
  int document_ = 0;
  bool navigation_pending_ = false;  // started and not cancelled, not completed yet
  std::vector<std::string> pending_scripts_;
  std::vector<ScriptRun> run_;
  Event<ICoreWebView2NavigationStartingEventHandler> starting_;
  Event<ICoreWebView2NavigationCompletedEventHandler> completed_;
  Event<ICoreWebView2NavigationStartingEventHandler> frame_starting_;
  Event<ICoreWebView2LaunchingExternalUriSchemeEventHandler> launching_;
  Event<ICoreWebView2NewWindowRequestedEventHandler> new_window_;
  Event<ICoreWebView2WebResourceRequestedEventHandler> resource_;
  Event<ICoreWebView2WebMessageReceivedEventHandler> message_;
  Event<ICoreWebView2DownloadStartingEventHandler> download_;
  Event<ICoreWebView2PermissionRequestedEventHandler> permission_;
  Event<ICoreWebView2BasicAuthenticationRequestedEventHandler> basic_;
  Event<ICoreWebView2ProcessFailedEventHandler> process_;
  Event<ICoreWebView2FrameCreatedEventHandler> frame_created_;
  Event<ICoreWebView2ContainsFullScreenElementChangedEventHandler> full_screen_;
  Event<ICoreWebView2NotificationReceivedEventHandler> notification_;
  Event<ICoreWebView2ScreenCaptureStartingEventHandler> screen_capture_;
  std::map<std::string, ComPtr<Frame>> frames_;
  bool full_screen_element_ = false;
  ComPtr<Notification> last_notification_;
};

}  // namespace tovra::shell::wv2::fake

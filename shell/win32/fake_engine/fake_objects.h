// The fake engine's COM objects: event arguments, requests and responses.
#pragma once

#include <shlwapi.h>

#include <string>

#include "webview2_stubs.h"
#include "wv2.com.h"

namespace tovra::shell::wv2::fake {

void record(const std::string& line);

inline HRESULT give(const std::string& text, LPWSTR* out) {
  if (out == nullptr) return E_POINTER;
  *out = give_string(win32::wide(text));
  return S_OK;
}

template <class T>
HRESULT put_out(T value, T* out) {
  if (out == nullptr) return E_POINTER;
  *out = value;
  return S_OK;
}

// The getter and setter of a BOOL property the program sets (Cancel, Handled).
#define TOVRA_FAKE_FLAG(Name, member)                                                             \
  HRESULT STDMETHODCALLTYPE get_##Name(BOOL* out) override { return put_out<BOOL>(member, out); } \
  HRESULT STDMETHODCALLTYPE put_##Name(BOOL value) override {                                     \
    member = value;                                                                               \
    return S_OK;                                                                                  \
  }

template <class I>
HRESULT give_object(const ComPtr<I>& object, I** out) {
  if (out == nullptr) return E_POINTER;
  *out = object.Get();
  if (*out != nullptr) (*out)->AddRef();
  return S_OK;
}

class RequestHeaders final : public Stub_ICoreWebView2HttpRequestHeaders, public ComObject<RequestHeaders> {
 public:
  explicit RequestHeaders(std::string referrer) : referrer_(std::move(referrer)) {}
  TOVRA_COM_UNKNOWN(ICoreWebView2HttpRequestHeaders)
  HRESULT STDMETHODCALLTYPE GetHeader(LPCWSTR name, LPWSTR* out) override {
    if (name == nullptr || lstrcmpiW(name, L"Referer") != 0 || referrer_.empty()) return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
    return give(referrer_, out);
  }
  HRESULT STDMETHODCALLTYPE Contains(LPCWSTR name, BOOL* out) override {
    return put_out<BOOL>(name != nullptr && lstrcmpiW(name, L"Referer") == 0 && !referrer_.empty(), out);
  }

 private:
  std::string referrer_;
};

class NavigationStarting final : public Stub_ICoreWebView2NavigationStartingEventArgs,
                                 public ComObject<NavigationStarting> {
 public:
  NavigationStarting(std::string uri, bool user, UINT64 id, std::string referrer, bool redirected = false)
      : uri_(std::move(uri)), user_(user), id_(id), redirected_(redirected) {
    headers_.Attach(new RequestHeaders(std::move(referrer)));
  }
  TOVRA_COM_UNKNOWN(ICoreWebView2NavigationStartingEventArgs)
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* out) override { return give(uri_, out); }
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* out) override { return put_out<BOOL>(user_, out); }
  HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL* out) override { return put_out<BOOL>(redirected_, out); }
  TOVRA_FAKE_FLAG(Cancel, cancel_)
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* out) override { return put_out(id_, out); }
  HRESULT STDMETHODCALLTYPE get_RequestHeaders(ICoreWebView2HttpRequestHeaders** out) override {
    return give_object(ComPtr<ICoreWebView2HttpRequestHeaders>(headers_.Get()), out);
  }
  bool cancelled() const { return cancel_; }

 private:
  ComPtr<RequestHeaders> headers_;
  std::string uri_;
  bool user_;
  UINT64 id_;
  bool redirected_;
  BOOL cancel_ = FALSE;
};

class NavigationCompleted final : public Stub_ICoreWebView2NavigationCompletedEventArgs,
                                  public ComObject<NavigationCompleted> {
 public:
  NavigationCompleted(bool success, COREWEBVIEW2_WEB_ERROR_STATUS status, UINT64 id)
      : success_(success), status_(status), id_(id) {}
  TOVRA_COM_UNKNOWN(ICoreWebView2NavigationCompletedEventArgs)
  HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* out) override { return put_out<BOOL>(success_, out); }
  HRESULT STDMETHODCALLTYPE get_WebErrorStatus(COREWEBVIEW2_WEB_ERROR_STATUS* out) override {
    return put_out(status_, out);
  }
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* out) override { return put_out(id_, out); }

 private:
  bool success_;
  COREWEBVIEW2_WEB_ERROR_STATUS status_;
  UINT64 id_;
};

class ResourceRequest final : public Stub_ICoreWebView2WebResourceRequest, public ComObject<ResourceRequest> {
 public:
  ResourceRequest(std::string uri, std::string method, std::string headers)
      : uri_(std::move(uri)), method_(std::move(method)), headers_(std::move(headers)) {}
  TOVRA_COM_UNKNOWN(ICoreWebView2WebResourceRequest)
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* out) override { return give(uri_, out); }
  HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* out) override { return give(method_, out); }
  const std::string& uri() const { return uri_; }
  const std::string& headers() const { return headers_; }

 private:
  std::string uri_, method_, headers_;
};

class ResourceResponse final : public Stub_ICoreWebView2WebResourceResponse, public ComObject<ResourceResponse> {
 public:
  ResourceResponse(IStream* content, int status, std::string reason, std::string headers)
      : content_(content), status_(status), reason_(std::move(reason)), headers_(std::move(headers)) {}
  TOVRA_COM_UNKNOWN(ICoreWebView2WebResourceResponse)
  HRESULT STDMETHODCALLTYPE get_StatusCode(int* out) override { return put_out(status_, out); }
  HRESULT STDMETHODCALLTYPE get_ReasonPhrase(LPWSTR* out) override { return give(reason_, out); }
  HRESULT STDMETHODCALLTYPE get_Content(IStream** out) override { return give_object(content_, out); }
  int status() const { return status_; }
  const std::string& reason() const { return reason_; }
  const std::string& headers() const { return headers_; }
  std::string body() const;

 private:
  ComPtr<IStream> content_;
  int status_;
  std::string reason_, headers_;
};

class ResourceRequested final : public Stub_ICoreWebView2WebResourceRequestedEventArgs,
                                public ComObject<ResourceRequested> {
 public:
  explicit ResourceRequested(ComPtr<ResourceRequest> request) : request_(std::move(request)) {}
  TOVRA_COM_UNKNOWN(ICoreWebView2WebResourceRequestedEventArgs)
  HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** out) override {
    return give_object(ComPtr<ICoreWebView2WebResourceRequest>(request_.Get()), out);
  }
  HRESULT STDMETHODCALLTYPE get_Response(ICoreWebView2WebResourceResponse** out) override {
    return give_object(response_, out);
  }
  HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* value) override {
    response_ = value;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_ResourceContext(COREWEBVIEW2_WEB_RESOURCE_CONTEXT* out) override {
    return put_out(COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT, out);
  }
  ResourceResponse* response() const { return static_cast<ResourceResponse*>(response_.Get()); }

 private:
  ComPtr<ResourceRequest> request_;
  ComPtr<ICoreWebView2WebResourceResponse> response_;
};

class WebMessage final : public Stub_ICoreWebView2WebMessageReceivedEventArgs, public ComObject<WebMessage> {
 public:
  WebMessage(std::string source, std::string json) : source_(std::move(source)), json_(std::move(json)) {}
  TOVRA_COM_UNKNOWN(ICoreWebView2WebMessageReceivedEventArgs)
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* out) override { return give(source_, out); }
  HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* out) override { return give(json_, out); }
  HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* out) override {
    if (json_.empty() || json_[0] != '"') return E_INVALIDARG;
    return give(json_.substr(1, json_.size() - 2), out);
  }

 private:
  std::string source_, json_;
};

class BasicAuthentication final : public Stub_ICoreWebView2BasicAuthenticationRequestedEventArgs,
                                  public ComObject<BasicAuthentication> {
 public:
  explicit BasicAuthentication(std::string uri) : uri_(std::move(uri)) {}
  TOVRA_COM_UNKNOWN(ICoreWebView2BasicAuthenticationRequestedEventArgs)
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* out) override { return give(uri_, out); }
  HRESULT STDMETHODCALLTYPE get_Challenge(LPWSTR* out) override { return give("Basic realm=\"test\"", out); }
  TOVRA_FAKE_FLAG(Cancel, cancel_)
  bool cancelled() const { return cancel_; }

 private:
  std::string uri_;
  BOOL cancel_ = FALSE;
};

class ProcessFailed final : public Stub_ICoreWebView2ProcessFailedEventArgs2, public ComObject<ProcessFailed> {
 public:
  explicit ProcessFailed(COREWEBVIEW2_PROCESS_FAILED_KIND kind) : kind_(kind) {}
  TOVRA_COM_UNKNOWN(ICoreWebView2ProcessFailedEventArgs2, ICoreWebView2ProcessFailedEventArgs)
  HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* out) override {
    return put_out(kind_, out);
  }
  HRESULT STDMETHODCALLTYPE get_Reason(COREWEBVIEW2_PROCESS_FAILED_REASON* out) override {
    return put_out(COREWEBVIEW2_PROCESS_FAILED_REASON_CRASHED, out);
  }
  HRESULT STDMETHODCALLTYPE get_ExitCode(int* out) override { return put_out(1, out); }

 private:
  COREWEBVIEW2_PROCESS_FAILED_KIND kind_;
};

// The frame a request came from, as the engine names it.
class FrameInfo final : public Stub_ICoreWebView2FrameInfo, public ComObject<FrameInfo> {
 public:
  FrameInfo(std::string name, std::string source) : name_(std::move(name)), source_(std::move(source)) {}
  TOVRA_COM_UNKNOWN(ICoreWebView2FrameInfo)
  HRESULT STDMETHODCALLTYPE get_Name(LPWSTR* out) override { return give(name_, out); }
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* out) override { return give(source_, out); }

 private:
  std::string name_, source_;
};

}  // namespace tovra::shell::wv2::fake

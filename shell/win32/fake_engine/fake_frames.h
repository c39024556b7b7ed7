// The fake engine's event arguments about frames and what they ask for:
// new windows (with the frame that asked, on runtimes that say) and the
// launch of a program registered for a scheme the engine does not load.
#pragma once

#include <optional>
#include <string>

#include "fake_objects.h"

namespace tovra::shell::wv2::fake {

// Whether the engine loads `uri` itself (http, https, about, data, blob,
// file); any other scheme belongs to a program registered with the system.
bool engine_loads(const std::string& uri);
// The serialized origin of `uri` ("null" when opaque or unreadable).
std::string origin_of(const std::string& uri);

// On runtimes with OriginalSourceFrameInfo (SDK 1.0.2210 and later) the
// arguments answer ICoreWebView2NewWindowRequestedEventArgs3; on older ones
// (`frame` nullopt) only the first version.
class NewWindowRequested final : public Stub_ICoreWebView2NewWindowRequestedEventArgs3,
                                 public ComObject<NewWindowRequested> {
 public:
  NewWindowRequested(std::string uri, bool user, std::optional<std::string> frame)
      : uri_(std::move(uri)), user_(user), frame_(std::move(frame)) {}
  ULONG STDMETHODCALLTYPE AddRef() override { return add_ref(); }
  ULONG STDMETHODCALLTYPE Release() override { return release(); }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (frame_)
      return query<ICoreWebView2NewWindowRequestedEventArgs3, ICoreWebView2NewWindowRequestedEventArgs2,
                   ICoreWebView2NewWindowRequestedEventArgs>(this, iid, out);
    return query<ICoreWebView2NewWindowRequestedEventArgs>(this, iid, out);
  }
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* out) override { return give(uri_, out); }
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* out) override { return put_out<BOOL>(user_, out); }
  TOVRA_FAKE_FLAG(Handled, handled_)
  HRESULT STDMETHODCALLTYPE get_Name(LPWSTR* out) override { return give("", out); }
  HRESULT STDMETHODCALLTYPE get_OriginalSourceFrameInfo(ICoreWebView2FrameInfo** out) override {
    if (!frame_) return E_NOINTERFACE;
    ComPtr<ICoreWebView2FrameInfo> info;
    info.Attach(new FrameInfo("", *frame_));
    return give_object(info, out);
  }
  bool handled() const { return handled_; }

 private:
  std::string uri_;
  bool user_;
  std::optional<std::string> frame_;
  BOOL handled_ = FALSE;
};

class LaunchingExternalUriScheme final : public Stub_ICoreWebView2LaunchingExternalUriSchemeEventArgs,
                                         public ComObject<LaunchingExternalUriScheme> {
 public:
  LaunchingExternalUriScheme(std::string uri, std::string origin, bool user)
      : uri_(std::move(uri)), origin_(std::move(origin)), user_(user) {}
  TOVRA_COM_UNKNOWN(ICoreWebView2LaunchingExternalUriSchemeEventArgs)
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* out) override { return give(uri_, out); }
  HRESULT STDMETHODCALLTYPE get_InitiatingOrigin(LPWSTR* out) override { return give(origin_, out); }
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* out) override { return put_out<BOOL>(user_, out); }
  TOVRA_FAKE_FLAG(Cancel, cancel_)
  bool cancelled() const { return cancel_; }

 private:
  std::string uri_, origin_;
  bool user_;
  BOOL cancel_ = FALSE;
};

}  // namespace tovra::shell::wv2::fake

// The fake engine's downloads: the operation the program follows, and the
// starting event's arguments. Like the engine, a finished download is
// written to its result path, creating its folder and overwriting whatever
// file is there.
#pragma once

#include <string>

#include "fake_event.h"
#include "fake_objects.h"

namespace tovra::shell::wv2::fake {

class DownloadOperation final : public Stub_ICoreWebView2DownloadOperation, public ComObject<DownloadOperation> {
 public:
  DownloadOperation(std::string uri, std::string path) : uri_(std::move(uri)), path_(std::move(path)) {}
  TOVRA_COM_UNKNOWN(ICoreWebView2DownloadOperation)
  HRESULT STDMETHODCALLTYPE add_StateChanged(ICoreWebView2StateChangedEventHandler* h, EventRegistrationToken* t) override {
    return state_changed_.add(h, t);
  }
  HRESULT STDMETHODCALLTYPE remove_StateChanged(EventRegistrationToken t) override { return state_changed_.remove(t); }
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* out) override { return give(uri_, out); }
  HRESULT STDMETHODCALLTYPE get_ResultFilePath(LPWSTR* out) override { return give(path_, out); }
  HRESULT STDMETHODCALLTYPE get_State(COREWEBVIEW2_DOWNLOAD_STATE* out) override { return put_out(state_, out); }
  HRESULT STDMETHODCALLTYPE get_InterruptReason(COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON* out) override {
    return put_out(reason_, out);
  }
  HRESULT STDMETHODCALLTYPE get_CanResume(BOOL* out) override { return put_out<BOOL>(FALSE, out); }

  // While the starting event runs, the program may choose another path.
  void set_path(std::string path) { path_ = std::move(path); }
  const std::string& path() const { return path_; }
  // The whole response has arrived: written to the result path, then the
  // state changes to completed.
  void finish(const std::string& content);
  // The download breaks off (nothing is written at the result path).
  void interrupt();

 private:
  void change_state(COREWEBVIEW2_DOWNLOAD_STATE state);
  std::string uri_, path_;
  COREWEBVIEW2_DOWNLOAD_STATE state_ = COREWEBVIEW2_DOWNLOAD_STATE_IN_PROGRESS;
  COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON reason_ = COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_NONE;
  Event<ICoreWebView2StateChangedEventHandler> state_changed_;
};

class DownloadStarting final : public Stub_ICoreWebView2DownloadStartingEventArgs,
                               public ComObject<DownloadStarting> {
 public:
  explicit DownloadStarting(ComPtr<DownloadOperation> operation) : operation_(std::move(operation)) {}
  TOVRA_COM_UNKNOWN(ICoreWebView2DownloadStartingEventArgs)
  HRESULT STDMETHODCALLTYPE get_DownloadOperation(ICoreWebView2DownloadOperation** out) override {
    return give_object(ComPtr<ICoreWebView2DownloadOperation>(operation_.Get()), out);
  }
  TOVRA_FAKE_FLAG(Cancel, cancel_)
  HRESULT STDMETHODCALLTYPE get_ResultFilePath(LPWSTR* out) override { return give(operation_->path(), out); }
  HRESULT STDMETHODCALLTYPE put_ResultFilePath(LPCWSTR value) override {
    operation_->set_path(value ? win32::utf8(value) : "");
    return S_OK;
  }
  TOVRA_FAKE_FLAG(Handled, handled_)
  bool cancelled() const { return cancel_; }
  bool handled() const { return handled_; }

 private:
  ComPtr<DownloadOperation> operation_;
  BOOL cancel_ = FALSE, handled_ = FALSE;
};

}  // namespace tovra::shell::wv2::fake

// The fake engine's controller: it hosts the view in a child window of the
// parent, placed at the view's bounds, shown while the view is visible,
// holding the keyboard focus that MoveFocus gives it, and destroyed by Close.
#pragma once

#include "fake_view.h"

namespace tovra::shell::wv2::fake {

class Controller final : public Stub_ICoreWebView2Controller4, public ComObject<Controller> {
 public:
  // Fails (nullptr) when the parent window is gone.
  static ComPtr<Controller> make(ComPtr<FakeView> view);
  TOVRA_COM_UNKNOWN(ICoreWebView2Controller4, ICoreWebView2Controller3, ICoreWebView2Controller2,
                    ICoreWebView2Controller)
  HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** out) override;
  HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) override;
  HRESULT STDMETHODCALLTYPE get_Bounds(RECT* out) override;
  HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL value) override;
  HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL* out) override;
  HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) override;
  HRESULT STDMETHODCALLTYPE put_AllowExternalDrop(BOOL value) override;
  HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(COREWEBVIEW2_COLOR colour) override;
  HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override;
  HRESULT STDMETHODCALLTYPE Close() override;
  ~Controller() override;

 private:
  explicit Controller(ComPtr<FakeView> view) : view_(std::move(view)) {}
  ComPtr<FakeView> view_;
  HBRUSH background_ = nullptr;
};

}  // namespace tovra::shell::wv2::fake

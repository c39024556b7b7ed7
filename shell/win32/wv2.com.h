// The COM pieces the WebView2 backend (and its fake engine) share: owned
// interface pointers, callbacks as handler objects, the engine's strings.
#pragma once

#include <windows.h>
#include <wrl/client.h>

#include "webview2_uuids.h"

#include <atomic>
#include <functional>
#include <string>
#include <utility>

#include "win32.text.h"

// COM objects are released through their interfaces, which have no virtual
// destructor by design; each object here deletes itself as its own type.
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

namespace tovra::shell::wv2 {

using Microsoft::WRL::ComPtr;

// A reference-counted object that answers QueryInterface for IUnknown and
// for the interfaces listed (each with its identifier).
template <class Self>
class ComObject {
 public:
  ULONG add_ref() { return ++references_; }
  ULONG release() {
    ULONG left = --references_;
    if (left == 0) delete static_cast<Self*>(this);
    return left;
  }

 protected:
  ComObject() = default;
  virtual ~ComObject() = default;

 private:
  std::atomic<ULONG> references_{1};
};

#define TOVRA_COM_UNKNOWN(...)                                                                   \
  ULONG STDMETHODCALLTYPE AddRef() override { return add_ref(); }                                \
  ULONG STDMETHODCALLTYPE Release() override { return release(); }                               \
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {                    \
    return ::tovra::shell::wv2::query<__VA_ARGS__>(this, iid, out);                               \
  }

template <class First, class... Rest, class Self>
HRESULT query(Self* self, REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  if (iid == IID_IUnknown || iid == __uuidof(First)) {
    *out = static_cast<First*>(self);
    self->AddRef();
    return S_OK;
  }
  if constexpr (sizeof...(Rest) > 0) return query<Rest...>(self, iid, out);
  *out = nullptr;
  return E_NOINTERFACE;
}

// A handler object around a function: the engine's completion and event
// handlers all have one Invoke method.
template <class Interface, class Signature>
class Handler;

template <class Interface, class... Args>
class Handler<Interface, HRESULT (STDMETHODCALLTYPE Interface::*)(Args...)> final
    : public Interface, public ComObject<Handler<Interface, HRESULT (STDMETHODCALLTYPE Interface::*)(Args...)>> {
 public:
  explicit Handler(std::function<HRESULT(Args...)> f) : f_(std::move(f)) {}
  ULONG STDMETHODCALLTYPE AddRef() override { return this->add_ref(); }
  ULONG STDMETHODCALLTYPE Release() override { return this->release(); }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (iid != IID_IUnknown && iid != __uuidof(Interface)) return E_NOINTERFACE;
    *out = static_cast<Interface*>(this);
    AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return f_(args...); }

 private:
  std::function<HRESULT(Args...)> f_;
};

// A new handler (one reference, for a ComPtr to take) calling `f`.
template <class Interface, class F>
ComPtr<Interface> handler(F f) {
  ComPtr<Interface> made;
  made.Attach(new Handler<Interface, decltype(&Interface::Invoke)>(std::move(f)));
  return made;
}

// Takes an engine string (allocated with CoTaskMemAlloc) as UTF-8.
inline std::string take_string(LPWSTR text) {
  if (text == nullptr) return {};
  std::string out = win32::utf8(text);
  CoTaskMemFree(text);
  return out;
}

// A string for the engine to take: CoTaskMemAlloc'd UTF-16.
inline LPWSTR give_string(const std::wstring& text) {
  auto* out = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
  if (out != nullptr) std::copy(text.c_str(), text.c_str() + text.size() + 1, out);
  return out;
}

// "0x80070002" and the system's text, when it has one.
std::string describe(HRESULT result);

}  // namespace tovra::shell::wv2

// A toast takes three Windows Runtime classes: an XML document with the
// content, a notification made from it, and a notifier for the
// application's identifier that shows it. The runtime's entry points are
// looked up in combase.dll when first needed. Without a shortcut that
// carries the identifier the system refuses to show the toast (the installer
// makes one): the caller then hears of the failure.
#include "win32.toast.h"

#include <wrl/client.h>

#include <cstdio>

#include "win32.text.h"
#include "win32.winrt_toasts.h"

namespace tovra::shell::win32 {
namespace {

using Microsoft::WRL::ComPtr;

struct Strings {
  HRESULT(WINAPI* create)(LPCWSTR, UINT32, HSTRING*) = nullptr;
  HRESULT(WINAPI* destroy)(HSTRING) = nullptr;
  PCWSTR(WINAPI* raw)(HSTRING, UINT32*) = nullptr;
};

HMODULE combase() {
  static HMODULE module = LoadLibraryExW(L"combase.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  return module;
}

template <class F>
void look_up(F& function, const char* name) {
  if (HMODULE module = combase()) function = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

const Strings& strings() {
  static const Strings found = [] {
    Strings s;
    look_up(s.create, "WindowsCreateString");
    look_up(s.destroy, "WindowsDeleteString");
    look_up(s.raw, "WindowsGetStringRawBuffer");
    return s;
  }();
  return found;
}

ToastSystem& toast_system() {
  static ToastSystem current = [] {
    ToastSystem s;
    look_up(s.activate_instance, "RoActivateInstance");
    look_up(s.activation_factory, "RoGetActivationFactory");
    return s;
  }();
  return current;
}

// A Windows Runtime string for the length of a call.
class RuntimeString {
 public:
  explicit RuntimeString(const std::wstring& text) {
    if (strings().create != nullptr)
      made_ = strings().create(text.c_str(), static_cast<UINT32>(text.size()), &value_);
  }
  ~RuntimeString() {
    if (value_ != nullptr && strings().destroy != nullptr) strings().destroy(value_);
  }
  RuntimeString(const RuntimeString&) = delete;
  RuntimeString& operator=(const RuntimeString&) = delete;
  HRESULT made() const { return made_; }
  HSTRING get() const { return value_; }

 private:
  HSTRING value_ = nullptr;
  HRESULT made_ = E_NOTIMPL;
};

std::string code(HRESULT result) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(result));
  return text;
}

Status check(HRESULT result, const char* what) {
  if (SUCCEEDED(result)) return {};
  return fail(std::string(what) + " (" + code(result) + ")");
}

void escape_into(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
}

}  // namespace

std::string toast_xml(const Notice& notice) {
  std::string xml = "<toast><visual><binding template=\"ToastGeneric\"><text>";
  escape_into(xml, notice.title);
  xml += "</text><text>";
  escape_into(xml, notice.body);
  xml += "</text></binding></visual></toast>";
  return xml;
}

void use_toast_system(const ToastSystem& replacement) { toast_system() = replacement; }

std::wstring hstring_text(HSTRING text) {
  if (text == nullptr || strings().raw == nullptr) return {};
  UINT32 length = 0;
  PCWSTR raw = strings().raw(text, &length);
  return raw != nullptr ? std::wstring(raw, length) : std::wstring();
}

Status show_toast(const std::string& app_id, const Notice& notice) {
  const ToastSystem& runtime = toast_system();
  if (runtime.activate_instance == nullptr || runtime.activation_factory == nullptr || strings().create == nullptr)
    return fail("the system has no Windows Runtime");
  RuntimeString document_class(winrt::kXmlDocumentClass), toast_class(winrt::kToastNotificationClass),
      manager_class(winrt::kToastNotificationManagerClass), content(wide(toast_xml(notice))), id(wide(app_id));
  if (auto s = check(content.made(), "could not make the notice's text"); !s) return s;

  ComPtr<IInspectable> made;
  ComPtr<winrt::IXmlDocumentIO> loader;
  ComPtr<winrt::IXmlDocument> document;
  if (auto s = check(runtime.activate_instance(document_class.get(), &made), "no XML document for the notice"); !s)
    return s;
  if (auto s = check(made.As(&loader), "the XML document cannot load text"); !s) return s;
  if (auto s = check(loader->LoadXml(content.get()), "the notice's content is not well-formed"); !s) return s;
  if (auto s = check(made.As(&document), "the XML document is no document"); !s) return s;

  ComPtr<winrt::IToastNotificationFactory> toasts;
  ComPtr<winrt::IToastNotification> toast;
  if (auto s = check(runtime.activation_factory(toast_class.get(), __uuidof(winrt::IToastNotificationFactory),
                                                &toasts),
                     "the system makes no toast notifications");
      !s)
    return s;
  if (auto s = check(toasts->CreateToastNotification(document.Get(), &toast), "could not make the toast"); !s)
    return s;

  ComPtr<winrt::IToastNotificationManagerStatics> manager;
  ComPtr<winrt::IToastNotifier> notifier;
  if (auto s = check(runtime.activation_factory(manager_class.get(),
                                                __uuidof(winrt::IToastNotificationManagerStatics), &manager),
                     "the system shows no toast notifications");
      !s)
    return s;
  if (auto s = check(manager->CreateToastNotifierWithId(id.get(), &notifier),
                     ("no notifier for " + app_id).c_str());
      !s)
    return s;
  return check(notifier->Show(toast.Get()), ("the system did not show the toast of " + app_id).c_str());
}

}  // namespace tovra::shell::win32

// The toast stand-in's classes: an XML document that reads its text with
// XmlLite, the notification factory, and the manager's notifiers.
#include "fake_toasts.h"

#include <shlwapi.h>
#include <xmllite.h>

#include "win32.text.h"
#include "win32.winrt_toasts.h"
#include "wv2.com.h"

namespace tovra::shell::win32::fake_toasts {
namespace {

using wv2::ComObject;
using wv2::ComPtr;

#define TOVRA_NO_INSPECTION                                                                                   \
  HRESULT STDMETHODCALLTYPE GetIids(ULONG*, IID**) override { return E_NOTIMPL; }                            \
  HRESULT STDMETHODCALLTYPE GetRuntimeClassName(HSTRING*) override { return E_NOTIMPL; }                     \
  HRESULT STDMETHODCALLTYPE GetTrustLevel(TrustLevel* level) override {                                      \
    if (level != nullptr) *level = BaseTrust;                                                                 \
    return S_OK;                                                                                              \
  }

// Reads the toast's document as the system would: malformed text is refused.
HRESULT read(const std::string& xml, Shown& into) {
  using Create = HRESULT(WINAPI*)(REFIID, void**, IMalloc*);
  static HMODULE library = LoadLibraryW(L"xmllite.dll");
  auto create = library ? reinterpret_cast<Create>(reinterpret_cast<void*>(GetProcAddress(library, "CreateXmlReader")))
                        : nullptr;
  if (create == nullptr) return E_NOTIMPL;
  ComPtr<IXmlReader> reader;
  ComPtr<IStream> input;
  input.Attach(SHCreateMemStream(reinterpret_cast<const BYTE*>(xml.data()), static_cast<UINT>(xml.size())));
  if (FAILED(create(__uuidof(IXmlReader), &reader, nullptr)) || !input) return E_FAIL;
  reader->SetProperty(XmlReaderProperty_DtdProcessing, DtdProcessing_Prohibit);
  if (HRESULT set = reader->SetInput(input.Get()); FAILED(set)) return set;
  XmlNodeType type{};
  HRESULT step = S_OK;
  bool in_text = false;
  while ((step = reader->Read(&type)) == S_OK) {
    const wchar_t* value = nullptr;
    if (type == XmlNodeType_Element) {
      reader->GetLocalName(&value, nullptr);
      const std::wstring name = value ? value : L"";
      in_text = name == L"text";
      if (in_text) into.texts.emplace_back();
      if (name == L"binding" && reader->MoveToAttributeByName(L"template", nullptr) == S_OK &&
          SUCCEEDED(reader->GetValue(&value, nullptr)))
        into.binding_template = utf8(value ? value : L"");
    } else if (type == XmlNodeType_Text && in_text && SUCCEEDED(reader->GetValue(&value, nullptr))) {
      into.texts.back() += utf8(value ? value : L"");
    } else if (type == XmlNodeType_EndElement) {
      in_text = false;
    }
  }
  return FAILED(step) ? step : S_OK;
}

class Document final : public winrt::IXmlDocument, public winrt::IXmlDocumentIO, public ComObject<Document> {
 public:
  TOVRA_COM_UNKNOWN(winrt::IXmlDocument, winrt::IXmlDocumentIO)
  TOVRA_NO_INSPECTION
  HRESULT STDMETHODCALLTYPE LoadXml(HSTRING xml) override {
    content = {};
    return read(utf8(hstring_text(xml)), content);
  }
  Shown content;
};

class Toast final : public winrt::IToastNotification, public ComObject<Toast> {
 public:
  explicit Toast(Shown shown_content) : content(std::move(shown_content)) {}
  TOVRA_COM_UNKNOWN(winrt::IToastNotification)
  TOVRA_NO_INSPECTION
  Shown content;
};

class Factory final : public winrt::IToastNotificationFactory, public ComObject<Factory> {
 public:
  TOVRA_COM_UNKNOWN(winrt::IToastNotificationFactory)
  TOVRA_NO_INSPECTION
  HRESULT STDMETHODCALLTYPE CreateToastNotification(winrt::IXmlDocument* content,
                                                    winrt::IToastNotification** made) override {
    if (content == nullptr || made == nullptr) return E_POINTER;
    *made = new Toast(static_cast<Document*>(content)->content);
    return S_OK;
  }
};

class Notifier final : public winrt::IToastNotifier, public ComObject<Notifier> {
 public:
  explicit Notifier(std::string app_id) : app_id_(std::move(app_id)) {}
  TOVRA_COM_UNKNOWN(winrt::IToastNotifier)
  TOVRA_NO_INSPECTION
  HRESULT STDMETHODCALLTYPE Show(winrt::IToastNotification* toast) override {
    if (toast == nullptr) return E_POINTER;
    if (registered().count(app_id_) == 0) return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
    Shown shown_toast = static_cast<Toast*>(toast)->content;
    shown_toast.app_id = app_id_;
    shown().push_back(std::move(shown_toast));
    return S_OK;
  }

 private:
  std::string app_id_;
};

class Manager final : public winrt::IToastNotificationManagerStatics, public ComObject<Manager> {
 public:
  TOVRA_COM_UNKNOWN(winrt::IToastNotificationManagerStatics)
  TOVRA_NO_INSPECTION
  // A desktop program has no package identity to notify under.
  HRESULT STDMETHODCALLTYPE CreateToastNotifier(winrt::IToastNotifier**) override {
    return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
  }
  HRESULT STDMETHODCALLTYPE CreateToastNotifierWithId(HSTRING application_id, winrt::IToastNotifier** made) override {
    if (made == nullptr) return E_POINTER;
    *made = new Notifier(utf8(hstring_text(application_id)));
    return S_OK;
  }
};

HRESULT WINAPI activate_instance(HSTRING class_id, IInspectable** made) {
  if (made == nullptr) return E_POINTER;
  *made = nullptr;
  if (hstring_text(class_id) != winrt::kXmlDocumentClass) return REGDB_E_CLASSNOTREG;
  *made = static_cast<winrt::IXmlDocument*>(new Document());
  return S_OK;
}

HRESULT WINAPI activation_factory(HSTRING class_id, REFIID iid, void** factory) {
  if (factory == nullptr) return E_POINTER;
  *factory = nullptr;
  const std::wstring name = hstring_text(class_id);
  ComPtr<IUnknown> made;
  if (name == winrt::kToastNotificationClass)
    made.Attach(static_cast<winrt::IToastNotificationFactory*>(new Factory()));
  else if (name == winrt::kToastNotificationManagerClass)
    made.Attach(static_cast<winrt::IToastNotificationManagerStatics*>(new Manager()));
  else
    return REGDB_E_CLASSNOTREG;
  return made->QueryInterface(iid, factory);
}

}  // namespace

ToastSystem system() { return {&activate_instance, &activation_factory}; }

std::set<std::string>& registered() {
  static std::set<std::string> identifiers{"com.tovra.desktop"};
  return identifiers;
}

std::vector<Shown>& shown() {
  static std::vector<Shown> toasts;
  return toasts;
}

}  // namespace tovra::shell::win32::fake_toasts

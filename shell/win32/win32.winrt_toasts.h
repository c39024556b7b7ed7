// The few Windows Runtime interfaces a toast notification takes, which
// mingw-w64's headers do not declare: each with its identifier and, in
// vtable order, the methods up to the last one the program calls (a caller
// never reaches past it, so the rest need no declaration).
#pragma once

#include <windows.h>
#include <hstring.h>
#include <inspectable.h>

// COM interfaces have no virtual destructor by design.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

namespace tovra::shell::win32::winrt {

// Windows.Data.Xml.Dom.XmlDocument's default interface; only passed along.
struct IXmlDocument : IInspectable {};

struct IXmlDocumentIO : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE LoadXml(HSTRING xml) = 0;
};

// Windows.UI.Notifications.ToastNotification's default interface; only passed along.
struct IToastNotification : IInspectable {};

struct IToastNotificationFactory : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE CreateToastNotification(IXmlDocument* content, IToastNotification** made) = 0;
};

struct IToastNotifier : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE Show(IToastNotification* notification) = 0;
};

struct IToastNotificationManagerStatics : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE CreateToastNotifier(IToastNotifier** made) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateToastNotifierWithId(HSTRING application_id, IToastNotifier** made) = 0;
};

inline constexpr wchar_t kXmlDocumentClass[] = L"Windows.Data.Xml.Dom.XmlDocument";
inline constexpr wchar_t kToastNotificationClass[] = L"Windows.UI.Notifications.ToastNotification";
inline constexpr wchar_t kToastNotificationManagerClass[] = L"Windows.UI.Notifications.ToastNotificationManager";

}  // namespace tovra::shell::win32::winrt

#pragma GCC diagnostic pop

__CRT_UUID_DECL(tovra::shell::win32::winrt::IXmlDocument, 0xf7f3a506, 0x1e87, 0x42d6, 0xbc, 0xfb, 0xb8, 0xc8, 0x09,
                0xfa, 0x54, 0x94)
__CRT_UUID_DECL(tovra::shell::win32::winrt::IXmlDocumentIO, 0x6cd0e74e, 0xee65, 0x4489, 0x9e, 0xbf, 0xca, 0x43, 0xe8,
                0x7b, 0xa6, 0x37)
__CRT_UUID_DECL(tovra::shell::win32::winrt::IToastNotification, 0x997e2675, 0x059e, 0x4e60, 0x8b, 0x06, 0x17, 0x60,
                0x91, 0x7c, 0x8b, 0x80)
__CRT_UUID_DECL(tovra::shell::win32::winrt::IToastNotificationFactory, 0x04124b20, 0x82c6, 0x4229, 0xb1, 0x09, 0xfd,
                0x9e, 0xd4, 0x66, 0x2b, 0x53)
__CRT_UUID_DECL(tovra::shell::win32::winrt::IToastNotifier, 0x75927b93, 0x03f3, 0x41ec, 0x91, 0xd3, 0x6e, 0x5b, 0xac,
                0x1b, 0x38, 0xe7)
__CRT_UUID_DECL(tovra::shell::win32::winrt::IToastNotificationManagerStatics, 0x50ac103f, 0xd235, 0x4598, 0xbb, 0xef,
                0x98, 0xfe, 0x4d, 0x1a, 0x3a, 0xd4)

// The name under which the running instance is found (the identifier, the
// user's SID and the session, for the mutex "Local\\" + name and the
// receiving window), and what the receiving window is.
#pragma once

#include <windows.h>

#include <string>

namespace tovra::shell::win32 {

// The receiving window's class, and the tag of a hand-off's WM_COPYDATA.
inline constexpr wchar_t kReceiverClass[] = L"TovraInstanceReceiver";
inline constexpr ULONG_PTR kHandoffTag = 0x54565241;  // "TVRA": a hand-off, not some other copy

std::wstring instance_name(const std::string& identifier);

}  // namespace tovra::shell::win32

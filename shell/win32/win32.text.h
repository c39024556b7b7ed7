// UTF-8 (the program's text) to UTF-16 (the system's) and back.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace tovra::shell::win32 {

inline std::wstring wide(std::string_view text) {
  if (text.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

inline std::string utf8(std::wstring_view text) {
  if (text.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                    nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

// "what: system error N (the system's message)"
inline std::string system_error(std::string_view what, DWORD code = GetLastError()) {
  wchar_t* message = nullptr;
  FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                 nullptr, code, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
  std::string text = std::string(what) + ": system error " + std::to_string(code);
  if (message != nullptr) {
    std::string readable = utf8(message);
    LocalFree(message);
    while (!readable.empty() && (readable.back() == '\n' || readable.back() == '\r' || readable.back() == ' '))
      readable.pop_back();
    if (!readable.empty()) text += " (" + readable + ")";
  }
  return text;
}

}  // namespace tovra::shell::win32

// Stands in for the browser in the installer's tests: registered as the open
// command of a link scheme, it appends the link it is given to a file.
//   tovra-url-recorder.exe FILE LINK
#include <windows.h>
#include <shellapi.h>

#include <string>

#include "win32.text.h"

int main() {
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (arguments == nullptr || count != 3) return 2;
  // Opened for appending only, every write goes to the end as one piece,
  // so that handlers started at once do not write over each other's lines.
  HANDLE file = CreateFileW(arguments[1], FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  const std::string line = tovra::shell::win32::utf8(arguments[2]) + "\n";
  DWORD written = 0;
  const BOOL wrote = WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  CloseHandle(file);
  if (!wrote || written != line.size()) return 1;
  LocalFree(arguments);
  return 0;
}

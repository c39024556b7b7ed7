// Stands in for the browser in the installer's tests: registered as the open
// command of a link scheme, it appends the link it is given to a file.
//   tovra-url-recorder.exe FILE LINK
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>

#include "win32.text.h"

int main() {
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (arguments == nullptr || count != 3) return 2;
  FILE* file = _wfopen(arguments[1], L"ab");
  if (file == nullptr) return 1;
  const std::string line = tovra::shell::win32::utf8(arguments[2]) + "\n";
  std::fwrite(line.data(), 1, line.size(), file);
  std::fclose(file);
  LocalFree(arguments);
  return 0;
}

// A download must never replace a file of the user's, and the engine writes
// a finished download over whatever is at its result path: so that path is
// inside a folder the program has just made, and the file leaves it by a
// rename without MOVEFILE_REPLACE_EXISTING, which fails on a taken name.
#include "win32.download_files.h"

#include <windows.h>

#include "win32.text.h"

namespace tovra::shell::win32 {

Result<std::wstring> make_staging_folder(const std::wstring& folder) {
  static unsigned made = 0;
  // Made exclusively: a name someone else has taken is passed over.
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    const unsigned long long mark =
        (GetTickCount64() << 20) ^ (static_cast<unsigned long long>(GetCurrentProcessId()) << 8) ^ ++made;
    wchar_t name[32];
    swprintf(name, sizeof name / sizeof name[0], L".descarga-%08llx", (mark ^ (mark >> 29)) & 0xffffffffULL);
    const std::wstring staging = folder + L"\\" + name;
    if (CreateDirectoryW(staging.c_str(), nullptr)) {
      SetFileAttributesW(staging.c_str(), FILE_ATTRIBUTE_HIDDEN);
      return staging;
    }
    if (GetLastError() != ERROR_ALREADY_EXISTS)
      return fail(system_error("could not create a folder in " + utf8(folder)));
  }
  return fail("could not create a folder in " + utf8(folder) + ": every name tried was taken");
}

void remove_staging_folder(const std::wstring& staging) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((staging + L"\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        DeleteFileW((staging + L"\\" + found.cFileName).c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  RemoveDirectoryW(staging.c_str());
}

Result<Placed> move_without_replacing(const std::wstring& from, const std::wstring& to) {
  if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) return Placed::moved;
  const DWORD error = GetLastError();
  if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) return Placed::taken;
  // A folder of that name answers "access denied" on some systems.
  if (error == ERROR_ACCESS_DENIED && GetFileAttributesW(to.c_str()) != INVALID_FILE_ATTRIBUTES) return Placed::taken;
  return fail(system_error("could not move " + utf8(from) + " to " + utf8(to), error));
}

}  // namespace tovra::shell::win32

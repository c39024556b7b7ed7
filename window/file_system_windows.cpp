// Windows: a temporary file, FlushFileBuffers and MoveFileExW with
// replace-existing and write-through (rename() cannot replace an existing file
// there), and the roaming application-data folder.
#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <algorithm>
#include <string>

#include "window/replace_file.h"
#include "window/window_state_file.h"

namespace tovra::window {
namespace {

// The default argument calls GetLastError anew at each call, so the text must be made before any
// cleanup call that may overwrite the last error.
std::string system_error_text(const std::string& what, DWORD code = GetLastError()) {
  return what + ": system error " + std::to_string(code);
}

// A name no other save uses at the same time: the process, the tick count and
// a counter.
std::filesystem::path temporary_beside(const std::filesystem::path& file, unsigned attempt) {
  static LONG counter = 0;
  // The interlocked increment gives each thread of the process its own number. For state.json,
  // process 12, tick 500, first call and attempt 0, the name is state.json.12-500-1-0.tmp.
  const LONG n = InterlockedIncrement(&counter);
  return file.parent_path() / (file.filename().wstring() + L"." + std::to_wstring(GetCurrentProcessId()) +
                               L"-" + std::to_wstring(GetTickCount64()) + L"-" + std::to_wstring(n) +
                               L"-" + std::to_wstring(attempt) + L".tmp");
}

}  // namespace

Status replace_file(const std::filesystem::path& file, std::string_view text) {
  std::filesystem::path temporary;
  HANDLE handle = INVALID_HANDLE_VALUE;
  // Only a name that is already taken is worth another try, up to 16 in all; any other error would
  // meet the next name as well, so the loop stops.
  for (unsigned attempt = 0; attempt < 16 && handle == INVALID_HANDLE_VALUE; ++attempt) {
    temporary = temporary_beside(file, attempt);
    // CREATE_NEW fails rather than open an existing file, and share mode 0 keeps others from
    // opening this one while it is written.
    handle = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (handle == INVALID_HANDLE_VALUE)
    return fail(system_error_text("could not create a file beside " + file.string()));

  auto give_up = [&](const std::string& why) {
    Error error = fail(system_error_text(why));
    // Closed before the delete, which would fail while a handle that does not share deletion is
    // open. The error text is taken before both.
    CloseHandle(handle);
    DeleteFileW(temporary.c_str());
    return error;
  };
  std::size_t written = 0;
  while (written < text.size()) {
    // WriteFile takes a 32-bit length, so the text goes out in pieces of at most 1 GiB; 2.5 GiB
    // would need at least three calls.
    const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(text.size() - written, 1u << 30));
    DWORD n = 0;
    if (!WriteFile(handle, text.data() + written, piece, &n, nullptr) || n == 0)
      return give_up("could not write " + temporary.string());
    written += n;
  }
  if (!FlushFileBuffers(handle)) return give_up("could not flush " + temporary.string());
  // Closed ahead of the move, which the unshared handle would block. Failures from here on clean
  // up by themselves, because give_up would close the handle again.
  if (!CloseHandle(handle)) {
    Error error = fail(system_error_text("could not close " + temporary.string()));
    DeleteFileW(temporary.c_str());
    return error;
  }
  if (!MoveFileExW(temporary.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    Error error = fail(system_error_text("could not replace " + file.string()));
    DeleteFileW(temporary.c_str());
    return error;
  }
  return {};
}

Status make_private_folder(const std::filesystem::path& folder) {
  std::error_code ec;
  // A folder that already exists is no error here; `ec` is set only when creation fails.
  std::filesystem::create_directories(folder, ec);
  if (ec) return fail("could not create " + folder.string() + ": " + ec.message());
  return {};
}

std::optional<std::string> read_regular_file(const std::filesystem::path& file, std::size_t max_bytes) {
  // Sharing everything lets another process write, replace or delete the file while it is being
  // read here.
  HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  struct Closer {
    HANDLE handle;
    ~Closer() { CloseHandle(handle); }
  } closer{handle};
  LARGE_INTEGER size{};
  // GetFileType turns away pipes and consoles, and the sign is tested before the cast to an
  // unsigned type.
  if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileSizeEx(handle, &size) || size.QuadPart < 0 ||
      static_cast<unsigned long long>(size.QuadPart) > max_bytes)
    return std::nullopt;
  // One byte more than allowed tells a file that grew since the size was read.
  std::string text(max_bytes + 1, '\0');
  std::size_t length = 0;
  while (length < text.size()) {
    DWORD n = 0;
    if (!ReadFile(handle, text.data() + length, static_cast<DWORD>(text.size() - length), &n, nullptr))
      return std::nullopt;
    // A successful read of zero bytes is the end of the file.
    if (n == 0) break;
    length += n;
  }
  // With a limit of 100 the buffer holds 101 bytes, so a length of 101 means the file is too
  // large, and 100 is still accepted.
  if (length > max_bytes) return std::nullopt;
  text.resize(length);
  return text;
}

Result<std::filesystem::path> window_state_directory(std::string_view identifier) {
  PWSTR roaming = nullptr;
  const HRESULT result = SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DEFAULT, nullptr, &roaming);
  if (FAILED(result)) {
    // The string has to be freed even after a failure; CoTaskMemFree accepts null.
    CoTaskMemFree(roaming);
    // The shell call reports through its return value, not the last error, so the code is passed
    // explicitly.
    return fail(system_error_text("the roaming application-data folder is unknown",
                                  static_cast<DWORD>(result)));
  }
  // The path copies the string, which may then be freed.
  std::filesystem::path folder(roaming);
  CoTaskMemFree(roaming);
  return folder / identifier;
}

}  // namespace tovra::window

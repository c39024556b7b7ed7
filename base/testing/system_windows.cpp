// Windows forms of the tests' system helpers.
#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <cstdlib>
#include <stdexcept>

#include "tovra/testing/system.h"

namespace tovra::testing {

std::filesystem::path make_temp_dir(std::string_view prefix) {
  const auto base = std::filesystem::temp_directory_path();
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    const auto dir = base / (std::string(prefix) + std::to_string(GetCurrentProcessId()) + "-" +
                             std::to_string(GetTickCount64()) + "-" + std::to_string(attempt));
    if (CreateDirectoryW(dir.c_str(), nullptr)) return dir;
    if (GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  throw std::runtime_error("could not create a temporary folder in " + base.string());
}

void set_env(const std::string& name, const std::string& value) { _putenv_s(name.c_str(), value.c_str()); }

// An empty value removes the variable.
void unset_env(const std::string& name) { _putenv_s(name.c_str(), ""); }

unsigned long process_id() { return GetCurrentProcessId(); }

std::size_t current_thread_stack_size() {
  ULONG_PTR low = 0;
  ULONG_PTR high = 0;
  GetCurrentThreadStackLimits(&low, &high);
  return static_cast<std::size_t>(high - low);
}

bool folder_permissions_bind() { return false; }

FileSizeLimit::FileSizeLimit(std::uint64_t) {}

FileSizeLimit::~FileSizeLimit() = default;

// The roaming folder cannot be pointed elsewhere for one process (the
// system resolves it from the user's settings), so the tests use the real
// one; `make test` runs them in a Wine prefix of the build tree, whose user
// profile is the tests' own.
std::filesystem::path use_fresh_config_home() {
  PWSTR roaming = nullptr;
  if (FAILED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DEFAULT, nullptr, &roaming)))
    throw std::runtime_error("the roaming application-data folder is unknown");
  std::filesystem::path folder(roaming);
  CoTaskMemFree(roaming);
  return folder;
}

}  // namespace tovra::testing

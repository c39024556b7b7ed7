// The few system calls the unit tests need beyond the standard library, in a
// form that builds on Linux and Windows alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace tovra::testing {

// A new, empty folder under the system's temporary folder, named `prefix`
// followed by a unique suffix.
std::filesystem::path make_temp_dir(std::string_view prefix);

void set_env(const std::string& name, const std::string& value);
void unset_env(const std::string& name);

unsigned long process_id();

// The size of the calling thread's stack (its whole reservation).
std::size_t current_thread_stack_size();

// Whether a folder's permission bits keep this process from writing in it
// (not as root; never on Windows, whose folders carry no such bits).
bool folder_permissions_bind();

// Limits the size of the files the process writes, as a full disk would, until
// the guard goes; on a system without such a limit (Windows) active() is false.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(std::uint64_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  bool active() const { return active_; }

 private:
  bool active_ = false;
  std::uint64_t old_limit_ = 0;
  void (*old_handler_)(int) = nullptr;
};

// Points the per-user configuration folder that the program resolves for its
// window-state file at a fresh folder, removed at process exit, and returns
// where the application subfolders will be. On Windows it is the user's
// roaming folder itself (see system_windows.cpp).
std::filesystem::path use_fresh_config_home();

}  // namespace tovra::testing

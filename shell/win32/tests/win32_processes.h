// What the Win32 backend's tests do with the programs they start: start one
// (its standard error into a file), wait for its end or for a condition,
// read the files it writes, count its windows.
#pragma once

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tovra::shell::win32::harness {

// The machine may be slow and shared: every wait polls up to this long.
inline constexpr std::chrono::seconds kPatience{30};

// Polls `condition` until it holds (true) or `patience` has passed (false).
bool wait_for(const std::function<bool()>& condition, std::chrono::milliseconds patience = kPatience);

// The folder of the test executable, where the programs are built.
std::filesystem::path program_dir();

struct Process {
  HANDLE handle = nullptr;
  Process() = default;
  Process(Process&& other) noexcept : handle(other.handle) { other.handle = nullptr; }
  Process& operator=(Process&&) = delete;
  ~Process();
  // The exit status, or -1 when it is still running at the deadline.
  long wait() const;
};

// The argument in double quotes, as a command line or a registered command has it.
std::wstring quoted(const std::wstring& argument);

// Starts `program` with the arguments (UTF-8), standard error into `error_file` when given.
Process start(const std::filesystem::path& program, const std::vector<std::string>& arguments,
              const std::filesystem::path& error_file = {});

std::string read_file(const std::filesystem::path& file);
std::vector<std::string> lines_of(const std::filesystem::path& file);
bool has_line(const std::filesystem::path& file, const std::string& line);

int top_level_windows(const wchar_t* window_class);

// True when `text` starts with the setup's error for a view it could not
// add, followed by `cause`: of whichever of its two views the program asks
// the engine for first.
bool starts_with_view_error(const std::string& text, const std::string& cause = "");

}  // namespace tovra::shell::win32::harness

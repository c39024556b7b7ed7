// Starting and watching the programs of the Win32 backend's tests.
#include "win32_processes.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <thread>

#include "win32.text.h"

namespace tovra::shell::win32::harness {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Starts the test programs and watches them from outside, through process handles, the files they
// write and their top-level windows. start hands its caller a Process that owns the handle, and
// wait reads the exit status from it. The line helpers build on read_file and read the file afresh
// on each call, so wait_for can poll them while a program is still writing. The condition is
// tested before the clock, so it runs at least once even with zero patience.
bool wait_for(const std::function<bool()>& condition, std::chrono::milliseconds patience) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

fs::path program_dir() {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return fs::path(path).parent_path();
}

Process::~Process() {
  if (handle != nullptr) CloseHandle(handle);
}

// A failed wait gives -1 too, as on the null handle of a program that did not start.
long Process::wait() const {
  if (WaitForSingleObject(handle, static_cast<DWORD>(kPatience / 1ms)) != WAIT_OBJECT_0) return -1;
  DWORD status = 0;
  GetExitCodeProcess(handle, &status);
  return static_cast<long>(status);
}

std::wstring quoted(const std::wstring& argument) { return L"\"" + argument + L"\""; }

Process start(const fs::path& program, const std::vector<std::string>& arguments, const fs::path& error_file) {
  std::wstring command_line = quoted(program.wstring());
  for (const auto& argument : arguments) command_line += L" " + quoted(wide(argument));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  HANDLE error = nullptr;
  if (!error_file.empty()) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    // CREATE_ALWAYS empties what an earlier start left, and FILE_SHARE_READ lets the tests read
    // while the program writes.
    error = CreateFileW(error_file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdError = error;
  }
  PROCESS_INFORMATION info{};
  Process process;
  // CreateProcessW may write into the command line, hence the mutable buffer. Handles are
  // inherited only when there is an error file to pass on.
  if (CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, error != nullptr, 0, nullptr, nullptr,
                     &startup, &info)) {
    CloseHandle(info.hThread);
    process.handle = info.hProcess;
  }
  // The child holds its own inherited copy.
  if (error != nullptr) CloseHandle(error);
  return process;
}

// A missing file reads as empty; binary mode keeps any carriage returns.
std::string read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> lines_of(const fs::path& file) {
  std::vector<std::string> lines;
  std::istringstream in(read_file(file));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool has_line(const fs::path& file, const std::string& line) {
  const std::vector<std::string> lines = lines_of(file);
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

int top_level_windows(const wchar_t* window_class) {
  int count = 0;
  // Each search resumes after the window found last.
  for (HWND w = nullptr; (w = FindWindowExW(nullptr, w, window_class, nullptr)) != nullptr;) ++count;
  return count;
}

// An empty cause matches any.
bool starts_with_view_error(const std::string& text, const std::string& cause) {
  const std::string head = "error while setting up Tovra: could not add the ";
  return text.starts_with(head + "title-bar view: " + cause) || text.starts_with(head + "content view: " + cause);
}

}  // namespace tovra::shell::win32::harness

// What the installer's tests do with the system: processes, known folders,
// the registry, files and shortcut files.
#pragma once

#include <windows.h>
#include <bcrypt.h>
#include <knownfolders.h>
#include <shellapi.h>
#include <shlobj.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "shortcut_file.h"
#include "win32.text.h"

namespace tovra::installer_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The machine may be slow and shared: every wait polls up to this long.
constexpr auto kPatience = 30s;

inline bool wait_for(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(100ms);
  }
  return true;
}

inline fs::path program_dir() {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return fs::path(path).parent_path();
}

inline fs::path known_folder(REFKNOWNFOLDERID id) {
  PWSTR path = nullptr;
  fs::path folder;
  if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path))) folder = path;
  CoTaskMemFree(path);
  return folder;
}

inline std::string read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void write_file(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

struct Process {
  HANDLE handle = nullptr;
  Process() = default;
  explicit Process(HANDLE h) : handle(h) {}
  Process(Process&& other) noexcept : handle(other.handle) { other.handle = nullptr; }
  Process& operator=(Process&&) = delete;
  // A process the test started does not outlive it: it would hold the
  // test's output open.
  ~Process() {
    if (handle == nullptr) return;
    if (WaitForSingleObject(handle, 0) == WAIT_TIMEOUT) TerminateProcess(handle, 1);
    CloseHandle(handle);
  }
  // The exit status, or -1 when it is still running at the deadline.
  long wait() const {
    if (WaitForSingleObject(handle, static_cast<DWORD>(kPatience / 1ms)) != WAIT_OBJECT_0) return -1;
    DWORD status = 0;
    GetExitCodeProcess(handle, &status);
    return static_cast<long>(status);
  }
};

// Quotes an argument that holds a space or is empty; the installers read
// their own options ("/S") only unquoted.
inline std::wstring quoted(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) return argument;
  return L"\"" + argument + L"\"";
}

// Starts `program` with the arguments (UTF-8).
inline Process start(const fs::path& program, const std::vector<std::string>& arguments) {
  std::wstring command_line = quoted(program.wstring());
  for (const auto& argument : arguments) command_line += L" " + quoted(shell::win32::wide(argument));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &info))
    return Process();
  CloseHandle(info.hThread);
  return Process(info.hProcess);
}

// The system's `start [/wait] FILE-OR-LINK`: it opens a shortcut or a link
// through the shell, as a double click or a browser does; with /wait it ends
// with the status of the program it started.
inline Process run_start(const std::vector<std::string>& arguments, bool wait) {
  wchar_t system[MAX_PATH];
  GetSystemDirectoryW(system, MAX_PATH);
  std::vector<std::string> all;
  if (wait) all.push_back("/wait");
  all.insert(all.end(), arguments.begin(), arguments.end());
  return start(fs::path(system) / "start.exe", all);
}

// The process that owns a window.
inline Process process_of(HWND window) {
  DWORD id = 0;
  if (window == nullptr || GetWindowThreadProcessId(window, &id) == 0) return Process();
  return Process(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE, FALSE, id));
}

inline fs::path process_path(const Process& process) {
  wchar_t path[MAX_PATH];
  DWORD size = MAX_PATH;
  if (!QueryFullProcessImageNameW(process.handle, 0, path, &size)) return {};
  return fs::path(std::wstring(path, size));
}

// Wine's HKEY_CLASSES_ROOT is the machine's classes alone: the user's
// (HKCU\Software\Classes, where a per-user installer registers a link and
// Windows merges them in) are not looked at, so no link registered there
// opens anything. While it lives, a mirror shows the user's key of that name
// in the machine's classes, as Windows' merged view would; the machine's own
// key of that name goes (the prefix is the tests' own).
class ClassesMirror {
 public:
  explicit ClassesMirror(std::wstring name) : key_(L"Software\\Classes\\" + std::move(name)) {
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, key_.c_str());
    HKEY from = nullptr;
    HKEY to = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key_.c_str(), 0, KEY_READ, &from) == ERROR_SUCCESS &&
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, key_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &to, nullptr) ==
            ERROR_SUCCESS)
      RegCopyTreeW(from, nullptr, to);
    if (from != nullptr) RegCloseKey(from);
    if (to != nullptr) RegCloseKey(to);
  }
  ~ClassesMirror() { RegDeleteTreeW(HKEY_LOCAL_MACHINE, key_.c_str()); }
  ClassesMirror(const ClassesMirror&) = delete;
  ClassesMirror& operator=(const ClassesMirror&) = delete;

 private:
  std::wstring key_;
};

inline std::optional<std::wstring> registry_string(HKEY root, const std::wstring& key, const std::wstring& name) {
  DWORD size = 0;
  if (RegGetValueW(root, key.c_str(), name.c_str(), RRF_RT_REG_SZ, nullptr, nullptr, &size) != ERROR_SUCCESS)
    return std::nullopt;
  std::wstring value(size / sizeof(wchar_t), L'\0');
  if (RegGetValueW(root, key.c_str(), name.c_str(), RRF_RT_REG_SZ, nullptr, value.data(), &size) != ERROR_SUCCESS)
    return std::nullopt;
  value.resize(wcsnlen(value.c_str(), value.size()));
  return value;
}

inline bool key_exists(HKEY root, const std::wstring& key) {
  HKEY opened = nullptr;
  if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return false;
  RegCloseKey(opened);
  return true;
}

inline std::vector<std::string> lines_of(const fs::path& file) {
  std::vector<std::string> lines;
  std::istringstream in(read_file(file));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The rest of the first line of `file` that starts with `prefix`.
inline std::optional<std::string> line_after(const fs::path& file, const std::string& prefix) {
  for (const auto& line : lines_of(file))
    if (line.rfind(prefix, 0) == 0) return line.substr(prefix.size());
  return std::nullopt;
}

// Writes a file whole under another name first, so that a reader that polls
// for it never sees it half-written.
inline void write_file_at_once(const fs::path& file, const std::string& text) {
  fs::path partial = file;
  partial += ".partial";
  write_file(partial, text);
  fs::rename(partial, file);
}

// The SHA-256 digest of the text, in base64url without padding.
inline std::string sha256_base64url(const std::string& text) {
  unsigned char digest[32] = {};
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0))) return {};
  BCryptHash(algorithm, nullptr, 0, reinterpret_cast<PUCHAR>(const_cast<char*>(text.data())),
             static_cast<ULONG>(text.size()), digest, sizeof digest);
  BCryptCloseAlgorithmProvider(algorithm, 0);
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  std::uint32_t buffer = 0;
  int bits = 0;
  for (unsigned char byte : digest) {
    buffer = (buffer << 8) | byte;
    bits += 8;
    while (bits >= 6) {
      bits -= 6;
      out.push_back(kAlphabet[(buffer >> bits) & 0x3F]);
    }
  }
  if (bits > 0) out.push_back(kAlphabet[(buffer << (6 - bits)) & 0x3F]);
  return out;
}

inline void set_registry_string(HKEY root, const std::wstring& key, const std::wstring& value) {
  RegSetKeyValueW(root, key.c_str(), nullptr, REG_SZ, value.c_str(),
                  static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

// The texts of a process's visible top-level windows and of their controls,
// one per line.
inline std::string window_texts(const Process& process) {
  struct Search {
    DWORD process_id;
    std::wstring texts;
  } search{GetProcessId(process.handle), {}};
  EnumWindows(
      [](HWND window, LPARAM data) -> BOOL {
        auto* found = reinterpret_cast<Search*>(data);
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner != found->process_id || !IsWindowVisible(window)) return TRUE;
        wchar_t text[2048] = L"";
        GetWindowTextW(window, text, 2048);
        found->texts += std::wstring(text) + L"\n";
        EnumChildWindows(
            window,
            [](HWND child, LPARAM inner) -> BOOL {
              wchar_t child_text[2048] = L"";
              GetWindowTextW(child, child_text, 2048);
              reinterpret_cast<Search*>(inner)->texts += std::wstring(child_text) + L"\n";
              return TRUE;
            },
            data);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return shell::win32::utf8(search.texts);
}

}  // namespace tovra::installer_test

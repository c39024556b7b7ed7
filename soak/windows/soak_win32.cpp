// The Windows build's soak, a smaller one, run under Wine: the program with
// the fake WebView2 engine runs while later launches of the real tovra.exe
// come alone and in bursts, its window is moved, resized, maximized,
// minimized and brought back, its content view navigates, and the engine's
// browser process ends so that the views are made again (where the fake
// engine offers that). After every block it prints one JSON line with the
// program's handles, GDI and USER objects, threads, private memory and
// windows; soak/windows.mjs judges them. It drives the program only through
// what the fake-engine program offers every test (its log and command
// folder) and through the window manager.
//
// Usage: soak_win32.exe [--cycles N] [--block N] [--web-url URL]
// (the web URL the program beside it was built for; this build's by default)
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine_log.h"
#include "process_figures.h"
#include "tovra/testing/system.h"
#include "win32_processes.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using tovra::soak::EngineLog;
namespace harness = tovra::shell::win32::harness;

namespace {

constexpr auto kPatience = 60s;

// The machine may be busy with the soak's own load: waits are longer than the tests'.
bool wait_for(const std::function<bool()>& condition) { return harness::wait_for(condition, kPatience); }

using harness::program_dir;

// Starts `program`; its standard error goes to `error_file` (appended).
PROCESS_INFORMATION start(const fs::path& program, const std::vector<std::wstring>& arguments,
                          const fs::path& error_file) {
  std::wstring command_line = L"\"" + program.wstring() + L"\"";
  for (const auto& argument : arguments) command_line += L" \"" + argument + L"\"";
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE error = CreateFileW(error_file.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                             OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdError = error;
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                      &info))
    info.hProcess = nullptr;
  if (info.hThread) CloseHandle(info.hThread);
  if (error != INVALID_HANDLE_VALUE) CloseHandle(error);
  return info;
}

fs::path later_errors;  // what later launches write; nothing is expected

// Later launches of tovra.exe at the same moment: each must hand over and
// end with status 0.
bool launch_later(const std::vector<std::vector<std::wstring>>& argument_lists) {
  std::vector<HANDLE> launched;
  for (const auto& arguments : argument_lists) {
    PROCESS_INFORMATION info = start(program_dir() / L"tovra.exe", arguments, later_errors);
    if (!info.hProcess) return false;
    launched.push_back(info.hProcess);
  }
  bool all_zero = true;
  for (HANDLE process : launched) {
    DWORD status = 1;
    if (WaitForSingleObject(process, 30000) != WAIT_OBJECT_0 || !GetExitCodeProcess(process, &status) || status != 0)
      all_zero = false;
    CloseHandle(process);
  }
  return all_zero;
}

struct Program {
  PROCESS_INFORMATION info{};
  HWND window = nullptr;
  fs::path control;
};

HWND window_of(DWORD process_id) {
  for (HWND w = nullptr; (w = FindWindowExW(nullptr, w, nullptr, L"Tovra")) != nullptr;) {
    DWORD owner = 0;
    GetWindowThreadProcessId(w, &owner);
    if (owner == process_id && IsWindowVisible(w)) return w;
  }
  return nullptr;
}

void command(const Program& program, const std::string& line) {
  static int serial = 0;
  const fs::path file = program.control / ("soak-" + std::to_string(++serial) + ".tmp");
  std::FILE* out = _wfopen(file.c_str(), L"wb");
  if (!out) return;
  std::fputs((line + "\n").c_str(), out);
  std::fclose(out);
  fs::rename(file, fs::path(file).replace_extension(".cmd"));  // read whole, never half-written
}

bool shows(HWND window, bool maximized) {
  return IsWindow(window) && IsWindowVisible(window) && !IsIconic(window) && (IsZoomed(window) != FALSE) == maximized;
}

}  // namespace

int main(int argc, char** argv) {
  int cycles = 1000, block = 50;
  std::string web_url = TOVRA_SOAK_WEB_URL;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string option = argv[i];
    if (option == "--cycles") cycles = std::stoi(argv[i + 1]);
    if (option == "--block") block = std::stoi(argv[i + 1]);
    if (option == "--web-url") web_url = argv[i + 1];
  }
  const fs::path folder = tovra::testing::make_temp_dir("tovra-soak-");
  Program program;
  program.control = folder / "control";
  fs::create_directories(program.control);
  EngineLog log(folder / "engine.log");
  tovra::testing::set_env("TOVRA_FAKE_WEBVIEW2_LOG", log.path().string());
  tovra::testing::set_env("TOVRA_FAKE_WEBVIEW2_CONTROL", program.control.string());
  later_errors = folder / "later-launches.txt";
  const fs::path errors = folder / "program.txt";
  program.info = start(program_dir() / L"tovra-fake-engine.exe", {}, errors);
  if (!program.info.hProcess || !wait_for([&] { return (program.window = window_of(program.info.dwProcessId)); }) ||
      !wait_for([&] { return log.views_made() >= 2; })) {
    std::printf("{\"fault\": \"the program with the fake engine did not open its window and views\"}\n");
    return 1;
  }
  bool maximized = IsZoomed(program.window) != FALSE;
  bool recreation = true;
  int recreations = 0, incidents = 0, links = 0;
  auto incident = [&](int cycle, const char* what) {
    ++incidents;
    std::printf("{\"incident\": \"cycle %d: %s\"}\n", cycle, what);
    std::fflush(stdout);
  };
  auto sample = [&](int cycle) {
    auto figures = tovra::soak::read_process_figures(program.info.hProcess, program.info.dwProcessId);
    if (!figures || !IsWindow(program.window)) {
      std::printf("{\"cycle\": %d, \"fault\": \"the program or its window is gone\"}\n", cycle);
      return false;
    }
    std::printf("{\"cycle\": %d, \"process\": %s, \"views\": %d, \"recreations\": %d, \"incidents\": %d}\n", cycle,
                tovra::soak::to_json(*figures).c_str(), log.views_made(), recreations, incidents);
    std::fflush(stdout);
    // Still while the soak outside reads the process from the host's side.
    std::this_thread::sleep_for(1500ms);
    return true;
  };

  bool healthy = sample(0);
  for (int cycle = 1; healthy && cycle <= cycles; ++cycle) {
    const int step = cycle % block;
    const std::wstring code = L"tovra://auth?code=soak-" + std::to_wstring(cycle);
    if (step % 5 == 0) {
      ++links;
      if (!launch_later({{}, {code}, {L"https://example.test/"}, {}})) incident(cycle, "a burst of launches");
    } else if (step % 5 == 1) {
      if (!launch_later({{}})) incident(cycle, "a later launch");
    } else if (step % 5 == 2) {
      const std::string address = web_url + "/soak/" + std::to_string(cycle);
      command(program, "navigate-start " + log.content_view() + " " + address);
      if (!wait_for([&] { return log.completed(log.content_view(), address); })) incident(cycle, "a navigation");
    } else if (step % 5 == 3) {
      // Moves and resizes as the window manager makes them; maximize and back.
      if (maximized) ShowWindow(program.window, SW_RESTORE);
      maximized = false;
      SetWindowPos(program.window, nullptr, 20 + cycle % 200, 20 + cycle % 100, 1000 + cycle % 280, 650 + cycle % 100,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      if (cycle % 3 == 0) {
        ShowWindow(program.window, SW_MAXIMIZE);
        maximized = true;
      }
      if (!wait_for([&] { return shows(program.window, maximized); })) incident(cycle, "a move, resize or maximize");
    } else if (step == 4 && recreation) {
      // The engine's browser process ends: every view is closed, and the
      // program makes them again.
      const int before = log.views_made();
      command(program, "end-browser-process");
      if (!wait_for([&] { return log.unknown_command("end-browser-process") || log.views_made() >= before + 2; })) {
        incident(cycle, "the views were not made again");
      } else if (log.unknown_command("end-browser-process")) {
        recreation = false;
        std::printf("{\"note\": \"the fake engine cannot end its browser process: views are not made again here\"}\n");
      } else {
        ++recreations;
      }
    } else {
      // Minimized, then brought back by a later launch, as from the taskbar.
      ShowWindow(program.window, SW_MINIMIZE);
      if (!wait_for([&] { return IsIconic(program.window) != FALSE; }) || !launch_later({{}}) ||
          !wait_for([&] { return shows(program.window, maximized); }))
        incident(cycle, "a minimize and a later launch");
    }
    if (cycle % block == 0) healthy = sample(cycle);
    if (incidents > 25) healthy = false;
  }

  PostMessageW(program.window, WM_CLOSE, 0, 0);
  DWORD status = 1;
  const bool ended = WaitForSingleObject(program.info.hProcess, 30000) == WAIT_OBJECT_0 &&
                     GetExitCodeProcess(program.info.hProcess, &status) && status == 0;
  // The standard error files by their Windows paths: soak/windows.mjs reads them.
  std::string error_paths;
  for (const fs::path& file : {errors, later_errors}) {
    std::string path = file.string();
    for (char& c : path) c = c == '\\' ? '/' : c;
    error_paths += (error_paths.empty() ? "\"" : ", \"") + path + "\"";
  }
  std::printf("{\"end\": %s, \"recreations\": %d, \"incidents\": %d, \"log_lines\": %zu, \"links\": %d, "
              "\"errors\": [%s]}\n",
              ended ? "\"closed with status 0\"" : "\"did not end with status 0\"", recreations, incidents,
              log.line_count(), links, error_paths.c_str());
  return healthy && ended ? 0 : 1;
}

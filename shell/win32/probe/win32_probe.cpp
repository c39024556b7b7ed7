// A program on the Win32 backend and the program's window options and
// window-state service, without web views, for the backend's tests. It
// creates the main window as the program does and writes what happens to the
// file named by TOVRA_PROBE_LOG, one line each:
//   ready <state>                      the setup step has run
//   launch <argument>...               a later launch's arguments (tab-separated)
//   <command> <state>                  after a command handed over as
//                                      `win32_probe --command NAME`
// where <state> is "x y width height maximized minimized visible", the outer
// position and inner size in physical pixels. With TOVRA_PROBE_HIDE_USER=1
// its setup denies every other process access to its token: nobody can read
// which user it runs as, as with a process of another user.
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/main_window.h"
#include "tovra/shell/backend.h"
#include "tovra/shell/services.h"
#include "window/window_state.h"

namespace {

using namespace tovra;

void log_line(const std::string& line) {
  const char* path = std::getenv("TOVRA_PROBE_LOG");
  if (path == nullptr) return;
  if (FILE* file = std::fopen(path, "ab")) {
    std::fprintf(file, "%s\n", line.c_str());
    std::fclose(file);
  }
}

std::string state_of(shell::Window& window) {
  auto position = window.outer_position();
  auto size = window.inner_size();
  auto maximized = window.is_maximized();
  auto minimized = window.is_minimized();
  auto visible = window.is_visible();
  if (!position || !size || !maximized || !minimized || !visible) return "unknown";
  return std::to_string(position->x) + " " + std::to_string(position->y) + " " + std::to_string(size->width) +
         " " + std::to_string(size->height) + " " + std::to_string(*maximized) + " " +
         std::to_string(*minimized) + " " + std::to_string(*visible);
}

class RecordingIntake final : public shell::DeepLinkIntake {
 public:
  Status initialize(shell::App&, const shell::LaunchContext&) override { return {}; }
  void accept_arguments(const std::vector<std::string>& arguments) override {
    std::string line = "launch";
    for (const auto& argument : arguments) line += "\t" + argument;
    log_line(line);
  }
};

Status run_command(shell::Window& window, const std::string& name) {
  if (name == "maximize") return window.maximize();
  if (name == "unmaximize") return window.unmaximize();
  if (name == "minimize") return window.minimize();
  if (name == "unminimize") return window.unminimize();
  if (name == "close") return window.close();
  if (name == "shrink") return window.set_size({100, 100});
  if (name == "move") return window.set_position({40, 30});
  return fail("unknown command " + name);
}

void hide_user() {
  PSECURITY_DESCRIPTOR denied = nullptr;
  BOOL present = FALSE, defaulted = FALSE;
  PACL dacl = nullptr;
  HANDLE token = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:(D;;GA;;;WD)", SDDL_REVISION_1, &denied, nullptr) ||
      !GetSecurityDescriptorDacl(denied, &present, &dacl, &defaulted) ||
      !OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY | WRITE_DAC, &token) ||
      SetSecurityInfo(token, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, dacl, nullptr) != 0)
    log_line("could not hide the user");
  if (token != nullptr) CloseHandle(token);
  LocalFree(denied);
}

}  // namespace

int main(int argc, char** argv) {
  shell::AppBuilder builder;
  builder.service(shell::make_single_instance_guard([](shell::App& app, const shell::LaunchContext& later) {
    shell::Window* window = app.window(kMainLabel);
    if (window == nullptr) return;
    if (later.arguments.size() == 3 && later.arguments[1] == "--command") {
      auto status = run_command(*window, later.arguments[2]);
      log_line(later.arguments[2] + " " + (status ? state_of(*window) : "failed: " + status.error()));
    }
  }));
  builder.service(std::make_unique<RecordingIntake>());
  builder.service(shell::make_opener());
  builder.service(window::make_window_state_service(".window-state.json", window::kProgramStateFlags,
                                                    "com.tovra.desktop"));
  builder.setup([](shell::App& app) -> Status {
    auto window = app.create_window(main_window_options("Tovra"));
    if (!window) return fail(window.error());
    // After the guard has named its receiver after the user.
    if (const char* hide = std::getenv("TOVRA_PROBE_HIDE_USER"); hide != nullptr && std::string(hide) == "1")
      hide_user();
    log_line("ready " + state_of(**window));
    return {};
  });
  shell::LaunchContext launch;
  launch.arguments.assign(argv, argv + argc);
  Error error = shell::build_and_run(std::move(builder), {"Tovra", "com.tovra.desktop", std::nullopt}, launch);
  std::fprintf(stderr, "probe: %s\n", error.message.c_str());
  return 1;
}

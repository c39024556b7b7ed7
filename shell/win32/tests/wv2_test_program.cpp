// The WebView2 backend's test executable: it picks the engine, runs the
// program's setup and, inside it, every case.
#include "wv2_test_program.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "app/run.h"
#include "config/web_url.h"
#include "fake_toasts.h"
#include "fake_webview2.h"
#include "tovra/shell/services.h"
#include "tovra/testing/system.h"
#include "win32.app.h"
#include "win32.opener.h"
#include "win32.toast.h"
#include "wv2.environment.h"
#include "wv2.webview.h"

namespace tovra::shell::wv2::harness {
namespace {

App* the_program = nullptr;
bool on_real_engine = false;
Apartment at_setup;
// ctest's code for a test that did not run.
constexpr int kNotRun = 77;

bool real_engine_asked(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--engine=real") == 0) return true;
  const char* engine = std::getenv("TOVRA_WEBVIEW2_ENGINE");
  return engine != nullptr && std::strcmp(engine, "real") == 0;
}

// Checked once every case has run: the program broke none of the fake
// engine's rules on the way.
class ContractKept final : public ::testing::Environment {
 public:
  void TearDown() override { EXPECT_THAT(fake::violations(), ::testing::IsEmpty()); }
};

}  // namespace

App& program() { return *the_program; }

HWND main_window() {
  auto* window = dynamic_cast<win32::Win32ShellWindow*>(the_program->window("main"));
  return window != nullptr ? window->hwnd() : nullptr;
}

bool real_engine() { return on_real_engine; }

Apartment apartment_at_setup() { return at_setup; }

std::vector<Launched>& launched() {
  static std::vector<Launched> list;
  return list;
}

ICoreWebView2* core(const char* label) {
  auto* view = dynamic_cast<Wv2WebView*>(the_program->webview(label));
  return view != nullptr ? view->core() : nullptr;
}

std::vector<std::string> launched_addresses() {
  std::vector<std::string> addresses;
  for (const auto& launch : launched()) addresses.push_back(launch.address);
  return addresses;
}

fake::View& view_of(const char* label) { return *dynamic_cast<fake::View*>(core(label)); }

std::vector<std::string> calls_starting(const std::string& prefix) {
  std::vector<std::string> found;
  for (const auto& line : fake::calls())
    if (line.rfind(prefix, 0) == 0) found.push_back(line);
  return found;
}

bool eventually(const std::function<bool()>& condition) {
  const ULONGLONG deadline = GetTickCount64() + 30000;
  for (;;) {
    fake::settle();
    if (condition()) return true;
    if (GetTickCount64() > deadline) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
  }
}

std::string web(const std::string& path) { return web_url().origin().serialize() + path; }

}  // namespace tovra::shell::wv2::harness

int main(int argc, char** argv) {
  using namespace tovra;
  namespace harness = shell::wv2::harness;
  ::testing::InitGoogleTest(&argc, argv);
  tovra::testing::use_fresh_config_home();
  harness::on_real_engine = harness::real_engine_asked(argc, argv);
  if (harness::on_real_engine) {
    auto runtime = shell::wv2::installed_runtime_version();
    if (!runtime) {
      std::fprintf(stderr,
                   "\n*** NOT RUN: the WebView2 backend's cases on the real engine: no Microsoft Edge WebView2 "
                   "runtime here (%s). They run on a Windows machine with the runtime (see README.md). ***\n\n",
                   runtime.error().c_str());
      return harness::kNotRun;
    }
    std::printf("The real engine: Microsoft Edge WebView2 runtime %s\n", runtime->c_str());
  } else {
    shell::wv2::use_engine({&shell::wv2::fake::create_environment, &shell::wv2::fake::available_version});
    shell::win32::use_toast_system(shell::win32::fake_toasts::system());
    ::testing::AddGlobalTestEnvironment(new harness::ContractKept);
  }

  auto startup = build_startup();
  if (!startup) return 2;
  shell::AppParts parts = make_app_builder(*startup).take();
  // Without the single-instance guard (another program of the tests may
  // run); with the backend's opener on a launch that records.
  parts.services.erase(parts.services.begin());
  for (auto& service : parts.services)
    if (dynamic_cast<shell::Opener*>(service.get()))
      service = shell::win32::make_opener([](const std::string& address) -> Status {
        harness::launched().push_back({address, shell::wv2::fake::inside_engine_handler()});
        return {};
      });
  int result = 1;
  parts.setup = [program_setup = std::move(parts.setup), &result](shell::App& app) -> Status {
    APTTYPEQUALIFIER qualifier{};
    harness::at_setup.known = CoGetApartmentType(&harness::at_setup.type, &qualifier);
    if (auto status = program_setup(app); !status) return status;
    harness::the_program = &app;
    shell::wv2::fake::settle();
    result = RUN_ALL_TESTS();
    if (auto* window = app.window("main")) (void)window->close();
    return {};
  };
  shell::win32::Win32ShellApp app(std::move(parts), app_identity(startup->config), {{"wv2_backend_tests"}, ""});
  auto status = app.run();
  if (!status) {
    std::fprintf(stderr, "%s\n", status.error().c_str());
    return 1;
  }
  return result;
}

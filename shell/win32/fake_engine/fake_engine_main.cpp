// tovra-fake-engine: tovra.exe's program, built against the test web URL,
// with the fake WebView2 engine in place of the loader. For tests of the
// whole program where no WebView2 runtime can be installed.
//
// Contract with the tests that drive it:
// - TOVRA_FAKE_WEBVIEW2_LOG=<file>: each call the program makes on the engine
//   is appended as one UTF-8 line, flushed at once. Views are named by
//   creation order (view1, view2, ...), which is the program's to choose:
//   a test knows a view by its first Navigate (fake_views_by_page.h).
//   Among the lines:
//     environment<TAB>CreateCoreWebView2EnvironmentWithOptions<TAB><browser arguments><TAB><user data folder>
//     viewN<TAB>Navigate<TAB><url>                      every Navigate call
//     viewN<TAB>NavigateWithWebResourceRequest<TAB><url><TAB><request headers>
//     viewN<TAB>NavigationStarting<TAB><url>            the engine's starting event
//     viewN<TAB>NavigationCancelled<TAB><url>           a handler cancelled it
//     viewN<TAB>NavigationCompleted<TAB><url><TAB>success (or "web error status N")
//     viewN<TAB>DocumentCreated<TAB><url><TAB>K of N scripts   with the scripts in force
//     viewN<TAB>MoveFocus<TAB><reason>
//     viewN<TAB>Close                                   the program closed the view
//     violation<TAB><what>                               a break of the engine's contract
//     control<TAB>run<TAB><line>                         a line of a command file
// - TOVRA_FAKE_WEBVIEW2_CONTROL=<folder>: every ~100 ms, on the user-interface
//   thread, each file named *.cmd in the folder has its lines run in order
//   and is then deleted:
//     navigate-start viewN <url>   the page in viewN starts a user-initiated
//                                  top-level navigation to url: the starting
//                                  event, then, unless cancelled, a
//                                  successful completion. A view not made
//                                  yet is no view: wait for its Navigate line.
//     release-controllers         hands over the views held (below)
//     end-browser-process [refuse-new]
//                                  the engine's browser process ends, closing
//                                  every view; with refuse-new no environment
//                                  can be created again
//   A Navigate call of the program does the same as navigate-start
//   (starting, then completed with success unless cancelled) at a later
//   turn of the message loop.
// - TOVRA_FAKE_WEBVIEW2_HOLD=1: views are made but not handed over until
//   release-controllers.
// - TOVRA_FAKE_WEBVIEW2_RUNTIME=<version>|none: the installed runtime, by
//   default the one the program asks for at least.
#include <cstdlib>
#include <cstring>

#include "app/run.h"
#include "fake_webview2.h"
#include "wv2.environment.h"

int main(int argc, char** argv) {
  using namespace tovra::shell::wv2;
  if (const char* log = std::getenv("TOVRA_FAKE_WEBVIEW2_LOG")) fake::log_to(log);
  if (const char* folder = std::getenv("TOVRA_FAKE_WEBVIEW2_CONTROL")) fake::obey_folder(folder);
  if (const char* hold = std::getenv("TOVRA_FAKE_WEBVIEW2_HOLD"); hold != nullptr && std::strcmp(hold, "1") == 0)
    fake::hold_controllers(true);
  if (const char* runtime = std::getenv("TOVRA_FAKE_WEBVIEW2_RUNTIME"))
    fake::set_runtime_version(std::strcmp(runtime, "none") == 0 ? std::nullopt : std::optional<std::string>(runtime));
  use_engine({&fake::create_environment, &fake::available_version});
  tovra::run(argc, argv);
}

// The views of the program in the order they were made, and their recovery
// from the end of the engine's browser process.
#include "wv2.recovery.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "win32.tasks.h"
#include "wv2.environment.h"
#include "wv2.webview.h"

namespace tovra::shell::wv2 {
namespace {

std::vector<Wv2WebView*> views;  // in the order they were made
bool recovering = false;

void recover() {
  forget_environment();
  // The views go first, all of them: a handler of the program may reach
  // another view.
  for (Wv2WebView* view : views) {
    if (auto reopened = view->reopen(); !reopened) {
      std::fprintf(stderr, "[desktop] the web engine ended and could not be started again: %s\n",
                   reopened.error().c_str());
      recovering = false;
      for (Wv2WebView* other : views) (void)other->window().close();
      return;
    }
  }
  recovering = false;
  for (Wv2WebView* view : std::vector<Wv2WebView*>(views)) view->report_engine_end();
}

void browser_process_ended() {
  for (Wv2WebView* view : views) view->engine_closed();
  if (recovering) return;
  recovering = true;
  // Not inside the engine's event: making the environment and the views
  // runs the message loop, which the engine's handlers must not.
  win32::post_task(&recover);
}

}  // namespace

void remember_view(Wv2WebView* view) { views.push_back(view); }

void forget_view(Wv2WebView* view) { std::erase(views, view); }

void watch_browser_process(ICoreWebView2* view) {
  EventRegistrationToken token;
  view->add_ProcessFailed(handler<ICoreWebView2ProcessFailedEventHandler>(
                              [](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) {
                                COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
                                if (args != nullptr && SUCCEEDED(args->get_ProcessFailedKind(&kind)) &&
                                    kind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED)
                                  browser_process_ended();
                                return S_OK;
                              })
                              .Get(),
                          &token);
}

}  // namespace tovra::shell::wv2

// A script run while a navigation is under way lands in the next document
// (ExecuteScript, WebView2's documentation), which may be the web app's:
// nothing is run then, and a page that finishes loading while the window is
// minimized is told once it has.
#include "wv2.unseen_pause.h"

#include "tovra/shell/local_pages.h"

namespace tovra::shell::wv2 {

struct UnseenPause::State {
  win32::Win32ShellWindow& window;
  std::shared_ptr<bool> alive;
  ICoreWebView2* view = nullptr;  // the backend's, while `alive`
  bool navigating = false;
  bool paused = false;  // the current document holds the style
};

namespace {

constexpr const wchar_t* kPause =
    LR"(if (!document.getElementById("tovra-unseen")) {
  const style = document.createElement("style");
  style.id = "tovra-unseen";
  style.textContent = "*, *::before, *::after { animation-play-state: paused !important; transition: none !important; }";
  document.documentElement.append(style);
})";
constexpr const wchar_t* kResume = LR"(document.getElementById("tovra-unseen")?.remove();)";

bool shows_local_page(ICoreWebView2* view) {
  LPWSTR source = nullptr;
  if (FAILED(view->get_Source(&source))) return false;
  auto address = url::Url::parse(take_string(source));
  return address && is_local_page(*address);
}

void update(UnseenPause::State& state) {
  if (!*state.alive || state.view == nullptr || state.navigating) return;
  auto minimized = state.window.is_minimized();
  bool pause = minimized.ok() && *minimized && shows_local_page(state.view);
  if (pause == state.paused) return;
  state.paused = pause;
  state.view->ExecuteScript(pause ? kPause : kResume, nullptr);
}

}  // namespace

UnseenPause::UnseenPause(win32::Win32ShellWindow& window, std::shared_ptr<bool> alive)
    : state_(std::make_shared<State>(State{window, std::move(alive)})) {
  // Minimizing and restoring reach the window as resizes.
  (void)window.on_event([state = state_](const WindowEvent& event) {
    if (event.kind == WindowEvent::Kind::resized) update(*state);
  });
}

void UnseenPause::watch(ICoreWebView2* view) {
  state_->view = view;
  state_->navigating = false;
  state_->paused = false;  // a new view shows a new document
  if (view == nullptr) return;
  // After the backend's own handler, which may cancel the navigation.
  auto starting = [state = state_](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
    BOOL cancelled = FALSE;
    if (args) args->get_Cancel(&cancelled);
    if (cancelled) return S_OK;
    // The next document starts without the style.
    state->navigating = true;
    state->paused = false;
    return S_OK;
  };
  auto completed = [state = state_](ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs*) {
    state->navigating = false;
    update(*state);
    return S_OK;
  };
  EventRegistrationToken token;
  view->add_NavigationStarting(handler<ICoreWebView2NavigationStartingEventHandler>(starting).Get(), &token);
  view->add_NavigationCompleted(handler<ICoreWebView2NavigationCompletedEventHandler>(completed).Get(), &token);
}

}  // namespace tovra::shell::wv2

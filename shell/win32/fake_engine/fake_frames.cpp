// The fake engine's frames and what pages ask of other programs: a frame's
// navigations, the launch of the program registered for a scheme the engine
// does not load, and new windows.
#include "fake_frames.h"
#include "fake_view.h"
#include "tovra/url/url.h"

namespace tovra::shell::wv2::fake {

// The schemes the engine loads itself; every other one belongs to some
// program registered with the system.
bool engine_loads(const std::string& uri) {
  auto address = url::Url::parse(uri);
  if (!address) return true;  // no address at all: nothing to launch
  for (const char* scheme : {"http", "https", "about", "data", "blob", "file"})
    if (address->scheme() == scheme) return true;
  return false;
}

std::string origin_of(const std::string& uri) {
  auto address = url::Url::parse(uri);
  return address ? address->origin().serialize() : std::string("null");
}

bool FakeView::navigate_frame(const std::string& frame, const std::string& uri, bool user_initiated) {
  if (closed_) return false;
  record(name_ + "\tFrameNavigationStarting\t" + uri);
  ComPtr<NavigationStarting> args;
  args.Attach(new NavigationStarting(uri, user_initiated, ++navigation_id_, frame));
  frame_starting_.raise(static_cast<ICoreWebView2*>(this),
                        static_cast<ICoreWebView2NavigationStartingEventArgs*>(args.Get()));
  if (args->cancelled()) {
    record(name_ + "\tFrameNavigationCancelled\t" + uri);
    return false;
  }
  if (engine_loads(uri)) return true;
  // A frame of another origin may not start a program without a gesture.
  if (!user_initiated && origin_of(frame) != origin_of(source_)) return false;
  return launch_program(uri, origin_of(frame), user_initiated);
}

bool FakeView::launch_program(const std::string& uri, const std::string& initiating_origin, bool user_initiated) {
  ComPtr<LaunchingExternalUriScheme> args;
  args.Attach(new LaunchingExternalUriScheme(uri, initiating_origin, user_initiated));
  launching_.raise(static_cast<ICoreWebView2*>(this),
                   static_cast<ICoreWebView2LaunchingExternalUriSchemeEventArgs*>(args.Get()));
  if (args->cancelled()) return false;
  // The engine asks the user, who may say yes.
  record(name_ + "\tExternalProgramLaunched\t" + uri);
  return true;
}

bool FakeView::request_new_window(const std::string& uri, const NewWindowAsk& ask) {
  std::optional<std::string> frame;
  if (ask.frame_known) frame = ask.frame.empty() ? source_ : ask.frame;
  ComPtr<NewWindowRequested> args;
  args.Attach(new NewWindowRequested(uri, ask.user_initiated, frame));
  new_window_.raise(static_cast<ICoreWebView2*>(this), static_cast<ICoreWebView2NewWindowRequestedEventArgs*>(args.Get()));
  // Not handled (and no window given): the engine opens one itself, its
  // pop-up blocker being off in WebView2.
  if (!args->handled()) record(name_ + "\tNewWindowOpened\t" + uri);
  return args->handled();
}

}  // namespace tovra::shell::wv2::fake

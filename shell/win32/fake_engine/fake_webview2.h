// An in-process fake of the WebView2 engine: the environment, controllers,
// web views, settings, event arguments and web-resource requests and
// responses that the backend uses. It records every call the backend makes
// and lets a test raise the engine's events. Nothing is loaded or drawn but
// the views' host windows: a navigation "loads" by raising its events.
//
// It holds the program to the engine's documented contract: the environment
// refuses a thread that is not a single-threaded apartment; completions come
// at a later turn of the message loop (a script is in force only once its
// completion has run, and a document created before then runs without it);
// a redirect raises NavigationStarting again with the same navigation id;
// the end of the browser process closes every view of the environment, after
// which each call on them fails with HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
// each view is hosted in a child window of its parent covering its bounds;
// completions and events wait while a handler of the engine's runs (the
// engine runs them one at a time); frames raise FrameNavigationStarting,
// never NavigationStarting; a scheme the engine does not load itself goes,
// unless a starting handler cancelled it, to LaunchingExternalUriScheme,
// after which the engine starts the program registered for it unless that
// is cancelled too (recorded as "viewN\tExternalProgramLaunched\t<uri>");
// a new window that no handler took is opened (recorded as
// "viewN\tNewWindowOpened\t<uri>"); a finished download is written to its
// result path, overwriting what is there. Each break of the contract the
// program makes is recorded as a violation.
#pragma once

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "webview2_uuids.h"

namespace tovra::shell::wv2::fake {

// The engine's entry points, in place of the loader's.
HRESULT STDAPICALLTYPE create_environment(PCWSTR browser_folder, PCWSTR user_data_folder,
                                          ICoreWebView2EnvironmentOptions* options,
                                          ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* done);
HRESULT STDAPICALLTYPE available_version(PCWSTR browser_folder, LPWSTR* version);

// The installed runtime's version (nullopt: none is installed). By default
// the version the environment's options ask for at least. Environments are
// created only where it is at least that version, as the loader does.
void set_runtime_version(std::optional<std::string> version);

// Every call recorded so far, one line each: "<object>\t<method>[\t<argument>...]",
// the object being "environment" or "viewN" (views by creation order, from 1).
std::vector<std::string> calls();
// Appends each recorded line to `path` too, flushed at once.
void log_to(const std::string& path);
// Runs the lines of every "*.cmd" file that appears in `folder` (polled on
// the user-interface thread every 100 ms), then deletes the file (the lines
// are listed at the top of fake_engine_main.cpp).
void obey_folder(const std::string& folder);

// The breaks of the engine's contract so far, one line each.
std::vector<std::string> violations();
// True while one of the engine's event or completion handlers runs.
bool inside_engine_handler();

// New controllers are made but not handed over until released (as an engine
// that takes its time), so that a test can act while the program waits.
void hold_controllers(bool hold);

// The browser process ends: every open view of the current environment is
// closed and raises ProcessFailed with BROWSER_PROCESS_EXITED; the
// environment makes no more views. With `refuse_new` no new environment can
// be created either (the runtime cannot start again).
void end_browser_process(bool refuse_new = false);

struct ResourceAnswer {
  bool answered = false;  // a handler put a response
  int status = 0;
  std::string reason;
  std::string headers;  // as given, "Name: value" lines joined by CRLF
  std::string body;
};

struct DownloadAnswer {
  bool cancelled = false;
  bool handled = false;  // the engine's own download dialog is hidden
  std::string result_path;
  std::size_t download = 0;  // for finish_download and interrupt_download
};

// What the engine tells of a request for a new window.
struct NewWindowAsk {
  bool user_initiated = true;
  // The address of the document that asked; empty: the top-level document.
  std::string frame;
  // False: a runtime older than OriginalSourceFrameInfo, which does not say.
  bool frame_known = true;
};

// What became of a page's permission request.
struct PermissionOutcome {
  bool reached_view = false;  // the view's handlers heard it (a frame's did not set Handled)
  bool from_profile = false;  // a state saved in the profile answered it: no event was raised
  bool deferred = false;      // a handler took a deferral
  bool completed = false;     // and completed it
  // As decided; DEFAULT: the engine asks the user itself.
  COREWEBVIEW2_PERMISSION_STATE state = COREWEBVIEW2_PERMISSION_STATE_DEFAULT;
  bool saves_in_profile = true;
  bool decided() const { return from_profile || !deferred || completed; }
};

// What became of a page's getDisplayMedia().
struct ScreenCaptureOutcome {
  bool reached_view = false;  // the view's handlers heard it (a frame's did not set Handled)
  bool deferred = false, completed = false;
  bool cancelled = false;  // as decided; not cancelled: the engine shows its own screen picker
  bool decided() const { return !deferred || completed; }
};

// What became of a page's notification.
struct NotificationOutcome {
  bool handled = false;  // false once the handlers returned: the engine showed it itself
  int shown = 0, clicked = 0, closed = 0;  // the program's reports to the page
};

// A document the view created, with the document-creation scripts that were
// in force (their completion had run) when it was.
struct Document {
  std::string uri;
  std::vector<std::string> scripts;
};

// A script the program ran with ExecuteScript, in the document it ran in:
// documents are numbered from 1 as navigations complete. A script run after
// a navigation's starting event runs in the next document, once that one
// has loaded (ExecuteScript's documentation).
struct ScriptRun {
  int document = 0;
  std::string address;  // the document's
  std::string script;
};

// A view as the engine sees it, and the events a test raises on it.
class View {
 public:
  virtual ~View() = default;
  virtual std::string name() const = 0;  // "viewN"
  virtual HWND parent() const = 0;
  virtual HWND host() const = 0;  // the child window the view is hosted in; null once closed
  virtual bool closed() const = 0;
  virtual RECT bounds() const = 0;
  virtual bool visible() const = 0;
  virtual std::string source() const = 0;
  virtual std::vector<std::string> scripts() const = 0;  // document-creation scripts, in order
  virtual std::vector<Document> documents() const = 0;   // in creation order
  virtual std::vector<std::string> resource_filters() const = 0;
  virtual std::vector<std::string> posted_messages() const = 0;  // PostWebMessageAsJson, in order
  // Settings as the program left them (nullopt: never set, the engine's default).
  virtual std::optional<bool> setting(const std::string& name) const = 0;
  virtual std::optional<bool> external_drop_allowed() const = 0;
  virtual std::vector<ScriptRun> scripts_run() const = 0;
  virtual int document() const = 0;  // the current one's number
  // A view made invisible (put_IsVisible FALSE) shows a hidden page, whose
  // animations the engine throttles and some of whose tasks it runs less
  // often (IsVisible's documentation).
  virtual bool page_throttled() const = 0;

  // A top-level navigation starts (as a page or the user starts one): the
  // starting event (and another for each redirect of `redirect_to`);
  // unless cancelled, the document is created, the source changes and the
  // completed event reports success. A scheme the engine does not load goes
  // to another program instead (see above) and fails with
  // CONNECTION_ABORTED, the page staying. Returns true when the document
  // was created.
  virtual bool start_navigation(const std::string& uri, bool user_initiated = true) = 0;
  // A child frame showing `frame` navigates to `uri`: FrameNavigationStarting,
  // then, for a scheme the engine does not load, the launch of its program
  // (which the engine blocks without the event for a frame of another origin
  // than the top-level document's that has no user gesture). True when the
  // frame's navigation went ahead (loaded, or handed to a program).
  virtual bool navigate_frame(const std::string& frame, const std::string& uri, bool user_initiated = true) = 0;
  // Only the starting event, its request with the Referer given (none when
  // empty): the navigation stays under way (as while its response turns out
  // to be a download). False when a handler cancelled it.
  virtual bool begin_navigation(const std::string& uri, const std::string& referrer = "") = 0;
  // The current navigation to `uri` fails with the engine's web error status.
  virtual void fail_navigation(const std::string& uri, COREWEBVIEW2_WEB_ERROR_STATUS status) = 0;
  // From now on the server answers `from` with a redirect to `to`.
  virtual void redirect_to(const std::string& from, const std::string& to) = 0;
  // A page asks for a new window; true when a handler took it (no window).
  virtual bool request_new_window(const std::string& uri, const NewWindowAsk& ask = {}) = 0;
  // The page requests a resource, as the engine asks the filters' handlers.
  virtual ResourceAnswer request_resource(const std::string& uri) = 0;
  // The top-level document (at `source`) posts `json`.
  virtual void post_web_message(const std::string& source, const std::string& json) = 0;
  virtual DownloadAnswer start_download(const std::string& uri, const std::string& proposed_path) = 0;
  // The download of that answer ends: its content written at its result
  // path, or broken off.
  virtual void finish_download(std::size_t download, const std::string& content) = 0;
  virtual void interrupt_download(std::size_t download) = 0;
  // A document of the origin of `uri` asks for a permission: the top-level
  // document, or one inside the frame `frame` (made by add_frame). The
  // outcome changes when a deferral taken is completed.
  virtual std::shared_ptr<const PermissionOutcome> request_permission(const std::string& uri,
                                                                      COREWEBVIEW2_PERMISSION_KIND kind,
                                                                      const std::string& frame = "") = 0;
  // A document of the origin of `uri` calls getDisplayMedia(), at the top
  // level or inside the frame `frame`.
  virtual std::shared_ptr<const ScreenCaptureOutcome> start_screen_capture(const std::string& uri,
                                                                           const std::string& frame = "") = 0;
  // The page gets a child frame named `name` (FrameCreated).
  virtual void add_frame(const std::string& name) = 0;
  // The page at `origin` shows a notification.
  virtual std::shared_ptr<const NotificationOutcome> show_notification(const std::string& origin,
                                                                       const std::string& title,
                                                                       const std::string& body) = 0;
  // The page closes the last notification it showed.
  virtual void close_notification() = 0;
  // An element of the page enters (true) or leaves full screen.
  virtual void set_full_screen_element(bool contains) = 0;
  // True when a handler cancelled the challenge.
  virtual bool request_basic_authentication(const std::string& uri) = 0;
  // The render process of the view's main frame ends.
  virtual void end_render_process() = 0;
};

// The views made so far, in creation order.
std::vector<View*> views();

// Runs what the fake engine (and anyone else) posted to the message loop.
void settle();

}  // namespace tovra::shell::wv2::fake

// An in-process fake of the WebView2 engine: the environment, controllers,
// web views, settings, event arguments and web-resource requests and
// responses that the backend uses. It records every call the backend makes
// and lets a test raise the engine's events. Nothing is drawn or loaded:
// a navigation "loads" by raising its events.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "webview2_uuids.h"

namespace tovra::shell::wv2::fake {

// The engine's entry point, in place of the loader's.
HRESULT STDAPICALLTYPE create_environment(PCWSTR browser_folder, PCWSTR user_data_folder,
                                          ICoreWebView2EnvironmentOptions* options,
                                          ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* done);

// Every call recorded so far, one line each: "<object>\t<method>[\t<argument>...]",
// the object being "environment" or "viewN" (views by creation order, from 1).
std::vector<std::string> calls();
// Appends each recorded line to `path` too, flushed at once.
void log_to(const std::string& path);
// Runs the lines of every "*.cmd" file that appears in `folder` (polled on
// the user-interface thread every 100 ms), then deletes the file. A line
// "navigate-start viewN <url>" starts a user's top-level navigation in viewN.
void obey_folder(const std::string& folder);

struct ResourceAnswer {
  bool answered = false;  // a handler put a response
  int status = 0;
  std::string reason;
  std::string headers;  // as given, "Name: value" lines joined by CRLF
  std::string body;
};

struct DownloadAnswer {
  bool cancelled = false;
  std::string result_path;
};

// A script the backend ran with ExecuteScript, in the document it ran in:
// documents are numbered from 1 as navigations complete. As WebView2's
// documentation says, a script run after a navigation's starting event runs
// in the next document, when that one loads.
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
  virtual RECT bounds() const = 0;
  virtual bool visible() const = 0;
  virtual std::string source() const = 0;
  virtual std::vector<std::string> scripts() const = 0;  // document-creation scripts, in order
  virtual std::vector<std::string> resource_filters() const = 0;
  virtual std::vector<std::string> posted_messages() const = 0;  // PostWebMessageAsJson, in order
  virtual std::optional<bool> web_messages_enabled() const = 0;
  virtual std::optional<bool> browser_keys_enabled() const = 0;
  virtual std::optional<bool> external_drop_allowed() const = 0;
  virtual std::vector<ScriptRun> scripts_run() const = 0;
  virtual int document() const = 0;  // the current one's number
  // A view made invisible (put_IsVisible FALSE) shows a hidden page, whose
  // animations the engine throttles and some of whose tasks it runs less
  // often (WebView2's documentation of IsVisible).
  virtual bool page_throttled() const = 0;

  // A top-level navigation starts (as a page or the user starts one): the
  // starting event; unless cancelled, the source changes and the completed
  // event reports success. Returns false when a handler cancelled it.
  virtual bool start_navigation(const std::string& uri, bool user_initiated = true) = 0;
  // Only the starting event, its request with the Referer given (none when
  // empty): the navigation stays under way (as while its response turns out
  // to be a download). False when a handler cancelled it.
  virtual bool begin_navigation(const std::string& uri, const std::string& referrer = "") = 0;
  // The current navigation to `uri` fails with the engine's web error status.
  virtual void fail_navigation(const std::string& uri, COREWEBVIEW2_WEB_ERROR_STATUS status) = 0;
  // A page asks for a new window; true when a handler took it (no window).
  virtual bool request_new_window(const std::string& uri) = 0;
  // The page requests a resource, as the engine asks the filters' handlers.
  virtual ResourceAnswer request_resource(const std::string& uri) = 0;
  // The top-level document (at `source`) posts `json`.
  virtual void post_web_message(const std::string& source, const std::string& json) = 0;
  virtual DownloadAnswer start_download(const std::string& uri, const std::string& proposed_path) = 0;
  virtual COREWEBVIEW2_PERMISSION_STATE request_permission(const std::string& uri,
                                                           COREWEBVIEW2_PERMISSION_KIND kind) = 0;
  // True when a handler cancelled the challenge.
  virtual bool request_basic_authentication(const std::string& uri) = 0;
};

// The views made so far, in creation order.
std::vector<View*> views();

// Runs what the fake engine (and anyone else) posted to the message loop.
void settle();

}  // namespace tovra::shell::wv2::fake

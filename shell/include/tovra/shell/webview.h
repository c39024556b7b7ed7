// A web view inside a window: a child area that shows one page at a time.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tovra/result.h"
#include "tovra/shell/color.h"
#include "tovra/shell/geometry.h"
#include "tovra/url/url.h"

namespace tovra::shell {

class Window;

// Why a top-level load of a view failed, as far as the program cares. The
// backend maps its engine's errors onto these kinds.
enum class LoadError {
  cannot_connect,
  connection_aborted,
  connection_reset,
  disconnected,
  host_name_not_resolved,
  server_unreachable,
  timed_out,
  certificate,
  cancelled,
  other,
};

struct LoadFailure {
  std::string uri;  // the address of the page that failed, as the engine reports it
  LoadError error = LoadError::other;
  std::string engine_error;  // the engine's own text, for diagnostics
  // The load began as a navigation with AddressSecrecy::secret: its address,
  // or the one it was redirected to, may carry the secret.
  bool secret = false;
};

enum class NewWindowResponse { allow, deny };

// Whether the engine may keep a navigation's address in its disk cache.
// `secret`: the address carries a secret (a one-time credential in its query),
// so the response to it must not be stored under that address.
enum class AddressSecrecy { ordinary, secret };

struct WebViewOptions {
  std::string label;
  // A local page by its relative path ("index.html"), served from the executable.
  std::string first_page;
  // Run at the start of every document of the view's main frame, before its own scripts.
  std::vector<std::string> main_frame_scripts;
  // Engine arguments; each backend applies what its engine has a counterpart for.
  std::string engine_arguments;
  bool drag_drop = true;
  // The shell's drag-region service in the view's pages: a primary press on
  // an element marked `data-drag-region` moves the window, a double press
  // toggles maximize, through the commands `start_dragging` and
  // `internal_toggle_maximize`.
  bool drag_regions = false;
  bool background_throttling = true;
  // False: the engine draws the view without GPU compositing (cheaper for a
  // small static page such as a title bar).
  bool hardware_acceleration = true;
  // Drawn before the view's first page paints and behind the shell's own
  // pages wherever they leave it bare; unset, the engine's default (white).
  // Pages of any other origin get the engine's default, as in a browser.
  std::optional<Rgb> background;
  // The keys a browser gives the page it shows: F5 and Ctrl+R reload, Ctrl+F5,
  // Shift+F5 and Ctrl+Shift+R reload bypassing the cache, Alt+Left and
  // Alt+Right go back and forward, Ctrl with plus (or "=", keypad +), minus or
  // 0 zooms the page for this run, Ctrl+P prints through the desktop's print
  // dialog. A page that handles such a key itself (preventDefault) keeps it,
  // where the engine tells: WebKitGTK never hands Alt+Left and Alt+Right
  // back, so there they act before the page sees them.
  bool browser_keys = false;
  LogicalPosition position;
  LogicalSize size{1, 1};
  // Called before every top-level navigation; false cancels it.
  std::function<bool(const url::Url&)> on_navigation;
  // With on_navigation: the origins ("scheme://host[:port]") whose pages may
  // load at the top level. When set, a backend that can stops a top-level
  // http(s) load of any other origin before its request is sent, and asks
  // on_navigation about it; empty, every load is judged by on_navigation alone.
  std::vector<std::string> top_level_origins;
  // Called when a page asks for a new window.
  std::function<NewWindowResponse(const url::Url&)> on_new_window;
  // Called when a top-level load finishes (true) or fails (false).
  std::function<void(bool)> on_page_load;
};

class WebView {
 public:
  virtual ~WebView() = default;

  virtual const std::string& label() const = 0;
  virtual Window& window() = 0;

  virtual Status set_position(PhysicalPosition position) = 0;
  virtual Status set_size(PhysicalSize size) = 0;
  virtual Status set_focus() = 0;
  virtual Status navigate(const url::Url& address, AddressSecrecy secrecy) = 0;
  Status navigate(const url::Url& address) { return navigate(address, AddressSecrecy::ordinary); }

  // Hands the shell a watcher for the view's failed top-level loads. The shell
  // installs it later on the user-interface thread; an error here means the
  // shell refused the task.
  virtual Status watch_load_failures(std::function<void(WebView&, const LoadFailure&)> watcher) = 0;
};

}  // namespace tovra::shell

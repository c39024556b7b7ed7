// A web view inside a window: a child area that shows one page at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tovra/result.h"
#include "tovra/shell/color.h"
#include "tovra/shell/features.h"
#include "tovra/shell/geometry.h"
#include "tovra/url/url.h"

namespace tovra::shell {

class Window;
class WebView;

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

// Why the engine's process that ran a view's pages ended.
enum class ProcessEndReason { crashed, out_of_memory, ended_by_request };

struct ProcessGone {
  // The address the view showed or was loading, as the engine reports it;
  // empty when it had none.
  std::string uri;
  // That page came from a navigation with AddressSecrecy::secret (or a load
  // that one started, such as its redirect).
  bool secret = false;
  ProcessEndReason reason = ProcessEndReason::crashed;
};

// Whether the engine may keep a navigation's address in its disk cache.
// `secret`: the address carries a secret (a one-time credential in its query),
// so the response to it must not be stored under that address.
enum class AddressSecrecy { ordinary, secret };

// A download that a page of a view started, with what the engine tells of
// the document that started it.
struct DownloadRequest {
  url::Url address;  // what is to be downloaded
  // The view's own top-level navigation was answered with a file (only for
  // such a response does the engine say which frame it came from).
  bool top_level_navigation = false;
  std::optional<url::Url> referrer;      // the request's Referer, as the asking document set it
  std::optional<url::Url> top_document;  // the address the view's main frame shows
  // A download link (<a download>) of the main frame's document was clicked,
  // by the user or by the document's own script, and this is its download.
  // Only a backend that sees the main frame's clicks sets it.
  bool top_document_link = false;
};

// A desktop notification, sent through the application.
struct Notice {
  std::string title;
  std::string body;
};

// How the shell treats a view's downloads. An allowed download is written
// under a private name in the user's download folder and, once complete,
// takes the first of file_name(suggested, 0), file_name(suggested, 1), ...
// that no file has; no existing file is ever replaced, truncated or removed.
struct DownloadRules {
  // False cancels the download before anything is written.
  std::function<bool(const DownloadRequest&)> allow;
  // `suggested` is the engine's name for the file, as the server or page chose it.
  std::function<std::string(std::string_view suggested, unsigned attempt)> file_name;
  // What to tell the user once the file is saved as `file_name` in `folder`.
  std::function<Notice(std::string_view folder, std::string_view file_name)> saved;
  // A download that would write more than this many bytes is stopped and
  // leaves nothing; 0: no bound.
  std::uint64_t max_bytes = 0;
  // A download that starts while this many are under way is refused; 0: no bound.
  unsigned max_at_once = 0;
};

// An HTTP authentication challenge met by a load of a view, as the engine
// reports its origin.
struct AuthenticationChallenge {
  std::string scheme;
  std::string host;
  std::uint16_t port = 0;  // 0: the scheme's default port
  bool for_proxy = false;
};

struct WebViewOptions {
  std::string label;
  // A local page by its relative path ("index.html"), served from the executable.
  std::string first_page;
  // The label of a view whose first page should load first: this view's
  // first page starts once that one has loaded or failed, its process has
  // ended or the view has gone (within a few seconds in any case), so that
  // on a machine with few cores the page the start waits for is not slowed
  // by this one; never once this view's window has gone. Empty, or no such
  // view: at once. A backend whose engine gains nothing from waiting may
  // start at once.
  std::string first_page_after;
  // Run at the start of every document of the view's main frame, before its own scripts.
  std::vector<std::string> main_frame_scripts;
  // Engine arguments; each backend applies what its engine has a counterpart for.
  std::string engine_arguments;
  // Files and text dragged in from other programs reach the page, as in a
  // browser (file inputs and drop targets). False: the view takes no drops.
  bool drag_drop = true;
  // The command bridge (`window.__TOVRA_IPC__`) in the view's pages. Without
  // it the view's pages have no way to call a command.
  bool command_bridge = false;
  // With command_bridge: the shell's drag-region service in the view's pages:
  // a primary press on an element marked `data-drag-region` moves the window,
  // a double press toggles maximize, through the commands `start_dragging`
  // and `internal_toggle_maximize`.
  bool drag_regions = false;
  // False: the view asks that its pages run on while nobody can see them
  // (timers on time); the engine decides what it can honour.
  bool background_throttling = true;
  // While the window cannot be seen (minimized, hidden, or wholly covered by
  // other windows where the desktop tells), the shell's own pages in the
  // view draw nothing and their motions pause; their scripts and timers run
  // on. Pages of other origins are left to background_throttling.
  bool pause_local_pages_unseen = false;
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
  // The engine's own menu on a right press (back, reload, inspect...).
  bool context_menu = true;
  LogicalPosition position;
  LogicalSize size{1, 1};
  // Called for every top-level navigation before its page replaces the
  // current one; false cancels it and leaves the view where it was. Never
  // called for a child frame's navigation. A backend whose engine does not
  // say which frame navigates may leave about: documents (which load nothing)
  // unasked.
  std::function<bool(const url::Url&)> on_navigation;
  // With on_navigation: the origins ("scheme://host[:port]") whose pages may
  // load at the top level. When set, a backend that can stops a top-level
  // http(s) load of any other origin before its request is sent, and asks
  // on_navigation about it; empty, every load is judged by on_navigation alone.
  std::vector<std::string> top_level_origins;
  // An origin ("scheme://host[:port]") to open a connection to while the
  // first page loads, for that page's first request there to find it ready:
  // the host resolved and, for https, the TLS handshake done. Nothing is
  // requested of it. Empty: none.
  std::string preconnect;
  // Called when a page asks for a new window.
  std::function<NewWindowResponse(const url::Url&)> on_new_window;
  // Called when a top-level load finishes (true) or fails (false).
  std::function<void(bool)> on_page_load;
  // Absent: every download of the view is cancelled.
  std::optional<DownloadRules> downloads;
  // True leaves the challenge to the engine's own handling (it asks the user
  // for credentials); false, or no handler, declines it: the load goes on
  // without credentials, as after a dismissed dialog.
  std::function<bool(const AuthenticationChallenge&)> on_authenticate;
  // Called when the process that ran the view's pages has ended (killed,
  // out of memory, crashed). The view keeps its last frame and runs nothing
  // until it is sent to an address; without a handler it stays so.
  std::function<void(WebView&, const ProcessGone&)> on_process_gone;
  // Notifications, capture devices, clipboard reads and full screen. Absent:
  // every such request is denied and full screen is off.
  std::optional<FeatureRules> features;
  // Where the engine lets the program choose the spelling languages: given
  // the user's languages (most preferred first, as the desktop names them:
  // "es_MX", "en"), the languages to check, most wanted first; those the
  // system has no dictionary for are skipped. Absent: no spell checking there.
  std::function<std::vector<std::string>(const std::vector<std::string>& user_languages)> spelling_languages;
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

// Which requests for notifications, capture devices and the clipboard the top
// frame's document made. WebKit raises the permission request, and shows a
// notification, without saying which frame or origin asked. The top frame's
// calls of those APIs are wrapped so that each announces itself, from the
// top frame's own document, to a script in an isolated world of the top frame
// only, which tells the view with the address it reads there. Its message
// leaves the web process before the call's own request, on the same
// connection, so it arrives first; a request with no announcement before it
// came from a frame (or from a copy of the API the wrapper never saw).
#pragma once

#include <webkit2/webkit2.h>

#include <deque>
#include <optional>
#include <string>

namespace tovra::shell::gtk {

// What a request is for, as the announcements name it.
enum class RequestKind { media, notification, clipboard };

class TopFrameRequests {
 public:
  // Registers the handler and adds the scripts to `manager`.
  explicit TopFrameRequests(WebKitUserContentManager* manager);
  ~TopFrameRequests();
  TopFrameRequests(const TopFrameRequests&) = delete;
  TopFrameRequests& operator=(const TopFrameRequests&) = delete;

  // For a request of `kind` that the engine raises: the address of the top
  // frame's document when it announced such a call that no request has
  // answered yet (the earliest one is used up), nullopt otherwise.
  std::optional<std::string> take(RequestKind kind);

 private:
  struct Call {
    RequestKind kind;
    double id;
    std::string address;
  };
  static void on_message(WebKitUserContentManager*, WebKitJavascriptResult* message, gpointer self);
  WebKitUserContentManager* manager_;
  // Calls announced and not yet answered; a call that settled without a
  // request (refused by the engine itself) is taken off by its end.
  std::deque<Call> pending_;
};

}  // namespace tovra::shell::gtk

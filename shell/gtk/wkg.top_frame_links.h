// Which link the top frame's document is following at this moment. WebKit
// asks the navigation policy about the navigations of every frame alike and
// does not say which frame navigates; a script in an isolated world of the
// top frame tells the view about each click on a link that navigates the top
// frame itself, and whether it is a download link. Its message leaves the web process before the navigation that
// the click starts is asked about, on the same connection, so it arrives
// first; a second message, from the next task, ends the click.
#pragma once

#include <webkit2/webkit2.h>

#include <optional>
#include <string>
#include <string_view>

namespace tovra::shell::gtk {

class TopFrameLinks {
 public:
  // Registers the handler and adds the script to `manager`, which must not
  // have been given to a web view yet.
  explicit TopFrameLinks(WebKitUserContentManager* manager);
  ~TopFrameLinks();
  TopFrameLinks(const TopFrameLinks&) = delete;
  TopFrameLinks& operator=(const TopFrameLinks&) = delete;

  struct Click {
    bool following = false;  // the top frame's document is following this link
    bool download = false;   // and the link is a download link (<a download>)
  };

  // For each navigation the engine asks about: whether `uri` is the link
  // that the top frame's document is following. Either way the click is used
  // up, so that it vouches for no later navigation.
  Click take(std::string_view uri);

 private:
  struct Link {
    std::string href;
    bool download = false;
  };
  static void on_message(WebKitUserContentManager*, WebKitJavascriptResult* message, gpointer self);
  WebKitUserContentManager* manager_;
  std::optional<Link> following_;
};

}  // namespace tovra::shell::gtk

// Which link the top frame's document is following at this moment. WebKit
// asks the navigation policy about the navigations of every frame alike and
// does not say which frame navigates; a script in an isolated world of the
// top frame tells the view about each click on a link that navigates the top
// frame itself. Its message leaves the web process before the navigation that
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

  // For each navigation the engine asks about: true when `uri` is the link
  // that the top frame's document is following. Either way the click is used
  // up, so that it vouches for no later navigation.
  bool take(std::string_view uri);

 private:
  static void on_message(WebKitUserContentManager*, WebKitJavascriptResult* message, gpointer self);
  WebKitUserContentManager* manager_;
  std::optional<std::string> following_;
};

}  // namespace tovra::shell::gtk

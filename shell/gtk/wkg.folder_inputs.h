// A file input marked `webkitdirectory` asks for a folder, which WebKitGTK's
// own chooser cannot pick (it opens files only). A script in every frame, in
// a world of its own, tells the view as such an input is clicked; its message
// leaves the web process before the chooser request the click makes, on the
// same connection, and a second one follows once the click is over, so a
// click that opened nothing leaves nothing behind. A chooser request that
// arrives while such a click is under way gets a folder chooser; WebKit reads
// the files under the folder that the user picks.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <deque>

namespace tovra::shell::gtk {

class FolderInputs {
 public:
  // Adds the script and the message handler to `manager` and answers the
  // chooser requests of `view`; the chooser opens over `parent`.
  FolderInputs(WebKitWebView* view, WebKitUserContentManager* manager, GtkWindow* parent);
  ~FolderInputs();
  FolderInputs(const FolderInputs&) = delete;
  FolderInputs& operator=(const FolderInputs&) = delete;

 private:
  static void on_message(WebKitUserContentManager*, WebKitJavascriptResult* message, gpointer self);
  static gboolean on_run_file_chooser(WebKitWebView*, WebKitFileChooserRequest* request, gpointer self);

  WebKitWebView* view_;
  WebKitUserContentManager* manager_;
  GtkWindow* parent_;
  std::deque<double> clicks_;  // folder inputs clicked, by the script's id, oldest first
};

}  // namespace tovra::shell::gtk

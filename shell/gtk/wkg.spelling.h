// Spell checking of the pages' text fields, for the whole web context.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <vector>

namespace tovra::shell::gtk {

using SpellingChoice = std::function<std::vector<std::string>(const std::vector<std::string>& user_languages)>;

// Turns spell checking on with the languages `choose` picks from the user's
// (GLib's list, from the locale variables), as far as the system has
// dictionaries for them; the languages WebKit could load are returned, most
// wanted first. Without such a dictionary spell checking stays off.
std::vector<std::string> check_spelling(WebKitWebContext* context, const SpellingChoice& choose);

// Turns spell checking on (as above) at the first key press, click or touch
// in `view`: nobody needs the dictionaries before typing, and for Spanish
// they take 8–12 MiB and tens of milliseconds of this thread, which a start
// should not pay. Loaded inside the event's handling, before the page gets
// the event, so the first key typed is already checked.
class SpellingOnFirstInput {
 public:
  SpellingOnFirstInput(WebKitWebView* view, WebKitWebContext* context, SpellingChoice choose);
  ~SpellingOnFirstInput();
  SpellingOnFirstInput(const SpellingOnFirstInput&) = delete;
  SpellingOnFirstInput& operator=(const SpellingOnFirstInput&) = delete;

 private:
  static gboolean on_input(GtkWidget*, GdkEvent*, gpointer self);

  WebKitWebView* view_;
  WebKitWebContext* context_;
  SpellingChoice choose_;
};

}  // namespace tovra::shell::gtk

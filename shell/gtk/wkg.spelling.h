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

// The same once the event loop has nothing more urgent to do: loading the
// dictionaries takes tens of milliseconds, which the first page's load
// should not wait for.
void check_spelling_when_idle(WebKitWebContext* context, SpellingChoice choose);

}  // namespace tovra::shell::gtk

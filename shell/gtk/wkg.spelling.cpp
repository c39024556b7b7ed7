// WebKit loads a dictionary for each language it is given through Enchant and
// skips those it has none for, in the order given.
#include "wkg.spelling.h"

namespace tovra::shell::gtk {

std::vector<std::string> check_spelling(WebKitWebContext* context, const SpellingChoice& choose) {
  std::vector<std::string> user_languages;
  for (const char* const* name = g_get_language_names(); name && *name; ++name) user_languages.emplace_back(*name);
  std::vector<const char*> wanted;
  const std::vector<std::string> chosen = choose(user_languages);
  for (const std::string& language : chosen) wanted.push_back(language.c_str());
  wanted.push_back(nullptr);
  webkit_web_context_set_spell_checking_languages(context, wanted.data());
  std::vector<std::string> loaded;
  for (const char* const* language = webkit_web_context_get_spell_checking_languages(context); language && *language;
       ++language)
    loaded.emplace_back(*language);
  webkit_web_context_set_spell_checking_enabled(context, loaded.empty() ? FALSE : TRUE);
  return loaded;
}

SpellingOnFirstInput::SpellingOnFirstInput(WebKitWebView* view, WebKitWebContext* context, SpellingChoice choose)
    : view_(view), context_(context), choose_(std::move(choose)) {
  // Connected before the view's own handlers run: the dictionaries are in
  // place when the view passes the event on to the page.
  for (const char* signal : {"key-press-event", "button-press-event", "touch-event"})
    g_signal_connect(view_, signal, G_CALLBACK(on_input), this);
}

SpellingOnFirstInput::~SpellingOnFirstInput() {
  if (view_) g_signal_handlers_disconnect_by_data(view_, this);
}

gboolean SpellingOnFirstInput::on_input(GtkWidget*, GdkEvent*, gpointer data) {
  auto* self = static_cast<SpellingOnFirstInput*>(data);
  g_signal_handlers_disconnect_by_data(self->view_, self);
  self->view_ = nullptr;
  (void)check_spelling(self->context_, self->choose_);
  return FALSE;
}

}  // namespace tovra::shell::gtk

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

void check_spelling_when_idle(WebKitWebContext* context, SpellingChoice choose) {
  struct Pending {
    WebKitWebContext* context;
    SpellingChoice choose;
  };
  g_idle_add_full(
      G_PRIORITY_LOW,
      [](gpointer data) -> gboolean {
        auto* pending = static_cast<Pending*>(data);
        (void)check_spelling(pending->context, pending->choose);
        return G_SOURCE_REMOVE;
      },
      new Pending{WEBKIT_WEB_CONTEXT(g_object_ref(context)), std::move(choose)},
      [](gpointer data) {
        auto* pending = static_cast<Pending*>(data);
        g_object_unref(pending->context);
        delete pending;
      });
}

}  // namespace tovra::shell::gtk

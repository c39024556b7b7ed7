// Language tags as locale names give them: language, optional "_REGION".
#include "app/spelling_languages.h"

#include <algorithm>

namespace tovra {
namespace {

// "es_MX.UTF-8@euro" -> "es_MX"; "en-GB" -> "en_GB".
std::string tag_of(std::string name) {
  name = name.substr(0, name.find_first_of(".@"));
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
}

bool is_spanish(const std::string& tag) { return tag == "es" || tag.starts_with("es_"); }

}  // namespace

std::vector<std::string> spelling_languages(const std::vector<std::string>& user_languages) {
  std::vector<std::string> tags;
  for (const std::string& name : user_languages) {
    std::string tag = tag_of(name);
    if (tag.empty() || tag == "C" || tag == "POSIX") continue;
    tags.push_back(std::move(tag));
  }
  auto own_spanish = std::find_if(tags.begin(), tags.end(), [](const std::string& t) { return is_spanish(t) && t != "es"; });
  std::vector<std::string> wanted{own_spanish != tags.end() ? *own_spanish : "es_ES", "es"};
  for (std::string& tag : tags)
    if (std::find(wanted.begin(), wanted.end(), tag) == wanted.end()) wanted.push_back(std::move(tag));
  return wanted;
}

}  // namespace tovra

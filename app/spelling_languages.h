// Which dictionaries check the web app's text fields: Spanish first, then
// the user's own languages.
#pragma once

#include <string>
#include <vector>

namespace tovra {

// From the user's languages as the desktop lists them, most preferred first
// ("es_MX.UTF-8", "es_MX", "es", "C"), the languages to check, most wanted
// first: the user's own Spanish variant (else Spanish of Spain) and plain
// Spanish, then each of the user's languages. Encodings and modifiers are
// dropped, "C" and "POSIX" skipped, each language named once.
std::vector<std::string> spelling_languages(const std::vector<std::string>& user_languages);

}  // namespace tovra

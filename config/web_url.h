// The web app's address, parsed from the build-time text.
#pragma once

#include <string_view>

#include "tovra/result.h"
#include "tovra/url/url.h"

namespace tovra {

// `text` parsed as an absolute URL; the error reads
// "TOVRA_URL must be a valid URL: " and the parser's reason.
Result<url::Url> parse_web_url(std::string_view text);

// The compiled-in web URL, parsed anew on every call; stops the process when
// the text does not parse. Safe from any thread.
url::Url web_url();

}  // namespace tovra

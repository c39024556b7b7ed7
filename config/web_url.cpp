// Nothing is cached: the text is fixed, parsing it is cheap, and keeping no
// state makes the call safe from any thread.
#include "config/web_url.h"

#include "config/build_settings.h"
#include "tovra/diagnostics.h"

namespace tovra {

Result<url::Url> parse_web_url(std::string_view text) {
  auto parsed = url::Url::parse(text);
  if (!parsed) return fail("TOVRA_URL must be a valid URL: " + parsed.error());
  return std::move(*parsed);
}

url::Url web_url() {
  auto parsed = parse_web_url(web_url_text());
  if (!parsed) fatal(parsed.error());
  return std::move(*parsed);
}

}  // namespace tovra

// The script that gives the content view's documents the frozen
// window.__TOVRA_DESKTOP__ object: version, platform and web URL, data only.
#pragma once

#include <string>
#include <string_view>

namespace tovra {

// `text` (UTF-8) as a double-quoted JavaScript string literal that reads back
// as the same text. Quotes, backslashes, tab, CR, LF and NUL get their short
// escapes; combining marks and characters that do not print become \u{hex}.
std::string js_string_literal(std::string_view text);

// window.__TOVRA_DESKTOP__ = Object.freeze({ version: "…", platform: "…", webUrl: "…" });
std::string bridge_script(std::string_view version, std::string_view platform,
                          std::string_view web_url_text);

}  // namespace tovra

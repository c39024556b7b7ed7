// Escaping that keeps every value readable and one line long: a combining mark
// is escaped so that it cannot join the quote before it, and characters that
// do not print (controls, format characters, line separators, spaces other
// than the plain one, unassigned code points) are written by number. Without ICU (a system that
// has none) every character beyond ASCII is written by number: the literal
// still reads back as the same text.
#include "app/bridge_script.h"

#include <unicode/utf8.h>

#include <cstdio>

#include "tovra/url/icu_api.h"

namespace tovra {
namespace {

bool prints(const icu::Api* icu, UChar32 c) {
  if (c == ' ') return true;
  if (icu == nullptr) return c > 0x20 && c < 0x7F;
  switch (icu->char_type(c)) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_SURROGATE:
    case U_PRIVATE_USE_CHAR:
    case U_UNASSIGNED:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
    case U_SPACE_SEPARATOR:
      return false;
    default:
      return true;
  }
}

void append_code_point_escape(std::string& out, UChar32 c) {
  char escape[16];
  std::snprintf(escape, sizeof escape, "\\u{%x}", static_cast<unsigned>(c));
  out += escape;
}

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool extends_grapheme(const icu::Api* icu, UChar32 c) {
  return icu != nullptr && icu->has_binary_property(c, UCHAR_GRAPHEME_EXTEND);
}

std::string js_string_literal(std::string_view text) {
  const icu::Api* icu = icu::api();
  std::string out = "\"";
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  for (int32_t i = 0; i < length;) {
    const int32_t start = i;
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    const bool valid = c >= 0;
    if (!valid) c = 0xFFFD;  // not UTF-8: a JavaScript string cannot carry the raw byte
    switch (c) {
      case '"': out += "\\\""; continue;
      case '\\': out += "\\\\"; continue;
      case '\t': out += "\\t"; continue;
      case '\r': out += "\\r"; continue;
      case '\n': out += "\\n"; continue;
      case 0:
        // "\0" before a digit would read as an octal escape (and is an error in
        // strict code), so a NUL followed by a digit is written by number.
        if (i < length && is_ascii_digit(text[i]))
          append_code_point_escape(out, 0);
        else
          out += "\\0";
        continue;
      default:
        break;
    }
    if (extends_grapheme(icu, c) || !prints(icu, c))
      append_code_point_escape(out, c);
    else if (!valid)
      out += "\xEF\xBF\xBD";
    else
      out.append(text.substr(start, i - start));
  }
  return out + "\"";
}

std::string bridge_script(std::string_view version, std::string_view platform,
                          std::string_view web_url_text) {
  return "window.__TOVRA_DESKTOP__ = Object.freeze({ version: " + js_string_literal(version) +
         ", platform: " + js_string_literal(platform) + ", webUrl: " + js_string_literal(web_url_text) +
         " });";
}

}  // namespace tovra

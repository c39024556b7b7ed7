// One set of rules on every system: a name the user reads must not hide
// itself, pretend to another extension or point into another folder, and
// Windows must neither refuse it nor read a device or a stream into it.
#include "navigation/download_names.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tovra::navigation {
namespace {

struct CodePoint {
  char32_t value;
  std::size_t length;  // bytes taken from the input
};

// The UTF-8 sequence at the start of `text`, or nullopt for an invalid one
// (overlong forms, surrogates and values past U+10FFFF included).
std::optional<CodePoint> decode(std::string_view text) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(0);
  if (lead < 0x80) return CodePoint{lead, 1};
  std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (length == 0 || lead > 0xF4 || text.size() < length) return std::nullopt;
  char32_t value = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return std::nullopt;
    value = (value << 6) | (byte(i) & 0x3F);
  }
  static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < kSmallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
  return CodePoint{value, length};
}

bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// Characters that Windows refuses in a name (a ":" would name an alternate
// stream), that end a line, or that look like a slash or a backslash
// ("informes\u2215junio.pdf" reads as a folder and a file, and some Windows
// code pages turn the fullwidth ones into real ones): each becomes "_".
bool is_replaced(char32_t c) {
  static constexpr std::u32string_view kReplaced = U"<>:\"|?*\u2028\u2029\u2215\u2044\uFF0F\uFF3C";
  return is_control(c) || kReplaced.find(c) != std::u32string_view::npos;
}

// Unicode's format characters (general category Cf): they show nothing or
// reorder what follows, so that "factura<RLO>fdp.exe" reads as a PDF, or tag
// text that is not seen. Dropped.
bool is_format(char32_t c) {
  struct Range {
    char32_t first, last;
  };
  static constexpr Range kFormat[] = {
      {0x00AD, 0x00AD}, {0x0600, 0x0605}, {0x061C, 0x061C}, {0x06DD, 0x06DD}, {0x070F, 0x070F},
      {0x0890, 0x0891}, {0x08E2, 0x08E2}, {0x180E, 0x180E}, {0x200B, 0x200F}, {0x202A, 0x202E},
      {0x2060, 0x206F}, {0xFEFF, 0xFEFF}, {0xFFF9, 0xFFFB}, {0x110BD, 0x110BD}, {0x110CD, 0x110CD},
      {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001}, {0xE0020, 0xE007F},
  };
  for (const Range& range : kFormat)
    if (c >= range.first && c <= range.last) return true;
  return false;
}

// Windows opens a device for these names, with any extension and with
// trailing spaces ("nul.txt", "CON .pdf"), in any case.
bool is_device_name(std::string_view name) {
  std::string base(name.substr(0, name.find('.')));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  for (char& c : base)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL" || base == "CONIN$" || base == "CONOUT$")
    return true;
  if (base.size() < 4 || (base.compare(0, 3, "COM") != 0 && base.compare(0, 3, "LPT") != 0)) return false;
  std::string_view digit = std::string_view(base).substr(3);
  // A digit, or the superscripts one to three, which Windows counts too.
  return (digit.size() == 1 && digit[0] >= '0' && digit[0] <= '9') || digit == "\u00B9" || digit == "\u00B2" ||
         digit == "\u00B3";
}

bool is_trimmed(char c) { return c == '.' || c == ' '; }

// The length of `text` cut to at most `limit` bytes without splitting a character.
std::size_t utf8_prefix(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text.size();
  while (limit > 0 && (static_cast<unsigned char>(text[limit]) & 0xC0) == 0x80) --limit;
  return limit;
}

// Where the extension starts ("name.pdf" -> 4, "archive.tar.gz" -> 7), or
// npos. Only a short, space-free tail counts, so that a name with a dot in
// the middle of its words keeps its number at the end.
std::size_t extension_start(std::string_view name) {
  auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || name.size() - dot > 16 ||
      name.find(' ', dot) != std::string_view::npos)
    return std::string_view::npos;
  std::string_view stem = name.substr(0, dot);
  if (stem.size() > 4) {
    std::string tail(stem.substr(stem.size() - 4));
    std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::tolower(c); });
    if (tail == ".tar") return dot - 4;
  }
  return dot;
}

}  // namespace

std::string sanitize_file_name(std::string_view suggested) {
  if (auto cut = suggested.find_last_of("/\\"); cut != std::string_view::npos) suggested.remove_prefix(cut + 1);

  std::string name;
  while (!suggested.empty()) {
    auto point = decode(suggested);
    if (!point) {
      name += '_';
      suggested.remove_prefix(1);
      continue;
    }
    if (is_replaced(point->value))
      name += '_';
    else if (!is_format(point->value))
      name.append(suggested.substr(0, point->length));
    suggested.remove_prefix(point->length);
  }

  auto first = std::find_if_not(name.begin(), name.end(), is_trimmed);
  auto last = std::find_if_not(name.rbegin(), name.rend(), is_trimmed).base();
  name = first < last ? std::string(first, last) : std::string();
  if (is_device_name(name)) name.insert(0, 1, '_');

  if (name.size() > kMaxFileNameBytes) {
    std::size_t ext = extension_start(name);
    std::string_view extension = ext == std::string::npos ? std::string_view() : std::string_view(name).substr(ext);
    std::string_view stem(name.data(), name.size() - extension.size());
    stem = stem.substr(0, utf8_prefix(stem, kMaxFileNameBytes - extension.size()));
    name = std::string(stem) + std::string(extension);
    // The cut may leave what Windows would drop from the end.
    while (!name.empty() && is_trimmed(name.back())) name.pop_back();
  }
  return name.empty() ? std::string(kFallbackFileName) : name;
}

std::string numbered_file_name(std::string_view name, unsigned attempt) {
  if (attempt == 0) return std::string(name);
  std::size_t ext = extension_start(name);
  if (ext == std::string_view::npos) ext = name.size();
  return std::string(name.substr(0, ext)) + " (" + std::to_string(attempt) + ")" + std::string(name.substr(ext));
}

std::string download_file_name(std::string_view suggested, unsigned attempt) {
  return numbered_file_name(sanitize_file_name(suggested), attempt);
}

}  // namespace tovra::navigation

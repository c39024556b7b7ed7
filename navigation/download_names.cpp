// File names are bytes on Linux, but a name the user reads must not hide
// itself, pretend to another extension or point into another folder.
#include "navigation/download_names.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>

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

// Characters that show nothing or reorder what follows, so that
// "factura<RLO>fdp.exe" reads as a PDF: dropped.
bool is_invisible(char32_t c) {
  return (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) ||
         c == 0xFEFF || c == 0x00AD;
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
    if (is_control(point->value))
      name += '_';
    else if (!is_invisible(point->value))
      name.append(suggested.substr(0, point->length));
    suggested.remove_prefix(point->length);
  }

  auto first = std::find_if_not(name.begin(), name.end(), is_trimmed);
  auto last = std::find_if_not(name.rbegin(), name.rend(), is_trimmed).base();
  name = first < last ? std::string(first, last) : std::string();

  if (name.size() > kMaxFileNameBytes) {
    std::size_t ext = extension_start(name);
    std::string_view extension = ext == std::string::npos ? std::string_view() : std::string_view(name).substr(ext);
    std::string_view stem(name.data(), name.size() - extension.size());
    stem = stem.substr(0, utf8_prefix(stem, kMaxFileNameBytes - extension.size()));
    name = std::string(stem) + std::string(extension);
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

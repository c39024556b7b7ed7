// Reads and prints semantic versions (semver.org, version 2.0.0).
#include "config/semver.h"

#include <charconv>
#include <limits>

namespace tovra::config {
namespace {

bool is_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

bool is_identifier_char(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

Result<std::uint64_t> number(std::string_view s, std::string_view what) {
  if (!is_digits(s)) return fail(std::string(what) + " is not a number");
  if (s.size() > 1 && s[0] == '0') return fail(std::string(what) + " has a leading zero");
  std::uint64_t value = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc() || end != s.data() + s.size()) return fail(std::string(what) + " is too large");
  return value;
}

// Dot-separated, non-empty identifiers of [0-9A-Za-z-]; numeric pre-release
// identifiers have no leading zero.
Status identifiers(std::string_view s, bool numeric_without_leading_zero, std::string_view what) {
  std::size_t start = 0;
  while (true) {
    std::size_t dot = s.find('.', start);
    std::string_view id = s.substr(start, dot == std::string_view::npos ? s.npos : dot - start);
    if (id.empty()) return fail(std::string(what) + " has an empty identifier");
    for (char c : id)
      if (!is_identifier_char(c)) return fail(std::string(what) + " has an invalid character");
    if (numeric_without_leading_zero && is_digits(id) && id.size() > 1 && id[0] == '0')
      return fail(std::string(what) + " has a numeric identifier with a leading zero");
    if (dot == std::string_view::npos) return {};
    start = dot + 1;
  }
}

}  // namespace

Result<SemVer> parse_semver(std::string_view text) {
  SemVer version;
  std::string_view rest = text;
  if (auto plus = rest.find('+'); plus != rest.npos) {
    version.build = std::string(rest.substr(plus + 1));
    if (auto s = identifiers(version.build, false, "build metadata"); !s) return fail(s.error());
    rest = rest.substr(0, plus);
  }
  if (auto minus = rest.find('-'); minus != rest.npos) {
    version.pre_release = std::string(rest.substr(minus + 1));
    if (auto s = identifiers(version.pre_release, true, "pre-release"); !s) return fail(s.error());
    rest = rest.substr(0, minus);
  }
  std::uint64_t* parts[] = {&version.major, &version.minor, &version.patch};
  const char* names[] = {"major version", "minor version", "patch version"};
  for (int i = 0; i < 3; ++i) {
    std::size_t dot = rest.find('.');
    if ((i < 2) == (dot == rest.npos))
      return fail("\"" + std::string(text) + "\" is not major.minor.patch");
    auto n = number(rest.substr(0, dot), names[i]);
    if (!n) return fail("\"" + std::string(text) + "\": " + n.error());
    *parts[i] = *n;
    rest = i < 2 ? rest.substr(dot + 1) : std::string_view{};
  }
  return version;
}

std::string to_string(const SemVer& version) {
  std::string text = std::to_string(version.major) + "." + std::to_string(version.minor) + "." +
                     std::to_string(version.patch);
  if (!version.pre_release.empty()) text += "-" + version.pre_release;
  if (!version.build.empty()) text += "+" + version.build;
  return text;
}

}  // namespace tovra::config

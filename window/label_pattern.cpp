// Glob matching with one backtracking point for the last `*`, which is enough
// because a later `*` can always absorb what an earlier one would have.
#include "window/label_pattern.h"

#include <cstddef>
#include <optional>

namespace tovra::window {

namespace {

// Matches `c` against the class that starts at pattern[at] == '['. Returns the
// index just past the closing ']' and whether `c` is in the class, or nullopt
// when the class is never closed (then '[' is an ordinary character).
struct ClassMatch {
  std::size_t end;
  bool matched;
};

std::optional<ClassMatch> match_class(std::string_view pattern, std::size_t at, char c) {
  std::size_t i = at + 1;
  bool negated = false;
  if (i < pattern.size() && (pattern[i] == '!' || pattern[i] == '^')) {
    negated = true;
    ++i;
  }
  bool matched = false;
  bool first = true;
  while (i < pattern.size() && (pattern[i] != ']' || first)) {
    first = false;
    char low = pattern[i];
    if (i + 2 < pattern.size() && pattern[i + 1] == '-' && pattern[i + 2] != ']') {
      char high = pattern[i + 2];
      if (static_cast<unsigned char>(low) <= static_cast<unsigned char>(c) &&
          static_cast<unsigned char>(c) <= static_cast<unsigned char>(high))
        matched = true;
      i += 3;
    } else {
      if (low == c) matched = true;
      ++i;
    }
  }
  if (i >= pattern.size()) return std::nullopt;
  return ClassMatch{i + 1, matched != negated};
}

}  // namespace

bool label_matches(std::string_view pattern, std::string_view label) {
  std::size_t p = 0, l = 0;
  std::optional<std::size_t> star_p, star_l;
  while (l < label.size()) {
    if (p < pattern.size()) {
      char pc = pattern[p];
      if (pc == '*') {
        star_p = ++p;
        star_l = l;
        continue;
      }
      if (pc == '?') {
        ++p, ++l;
        continue;
      }
      if (pc == '[') {
        if (auto cls = match_class(pattern, p, label[l])) {
          if (cls->matched) {
            p = cls->end, ++l;
            continue;
          }
        } else if (label[l] == '[') {
          ++p, ++l;
          continue;
        }
      } else if (pc == label[l]) {
        ++p, ++l;
        continue;
      }
    }
    // Mismatch: let the last `*` swallow one more character, if there is one.
    if (!star_p) return false;
    p = *star_p;
    l = ++*star_l;
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace tovra::window

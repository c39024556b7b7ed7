// Readable names for the cases of a table test, so that a failure and the
// test list say which case it is: the case's number, then what it is about.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tovra::cases {

// `text` after the case's number, each run of anything but ASCII letters
// and digits (which alone a test name may hold) made one '_', cut at 60.
inline std::string name(std::size_t index, std::string_view text) {
  std::string name = std::to_string(index) + "_";
  for (char c : text.substr(0, 60)) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (plain) name += c;
    else if (name.back() != '_') name += '_';
  }
  return name;
}

}  // namespace tovra::cases

// Glob patterns over window and view labels: `*` any run, `?` one character,
// `[...]` one character of a class (ranges, `!` or `^` to negate); every other
// character matches itself, case-sensitively.
#pragma once

#include <string_view>

namespace tovra::window {

bool label_matches(std::string_view pattern, std::string_view label);

}  // namespace tovra::window

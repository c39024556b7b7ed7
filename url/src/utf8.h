// UTF-8 as the Encoding Standard decodes it: every ill-formed sequence
// becomes one U+FFFD, so any byte string turns into a valid one.
#pragma once

#include <string>
#include <string_view>

namespace tovra::url::detail {

bool is_valid_utf8(std::string_view bytes);

// Returns `bytes` with each maximal ill-formed subsequence replaced by U+FFFD.
std::string to_valid_utf8(std::string_view bytes);

void append_utf8(std::string& out, char32_t code_point);

}  // namespace tovra::url::detail

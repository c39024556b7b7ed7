// What an address may carry when it leaves the program for another program:
// the desktop puts it into that program's command line, where a quote, a
// space or a shell's special character could end it or add to it.
#pragma once

#include <string>
#include <string_view>

namespace tovra::url {

// `address` with every byte percent-encoded that a command line could split
// or interpret: controls, space, '"', '<', '>', '\', '^', '`', '{', '|', '}',
// '%' unless two hexadecimal digits follow, and every non-ASCII byte. What a
// URL means stays (its reserved characters and escapes are kept), and an
// address escaped once comes through a second time unchanged.
std::string escape_for_external_handler(std::string_view address);

}  // namespace tovra::url

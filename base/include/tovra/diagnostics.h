// The program's only output: one-line diagnostics and fatal stops on the
// standard error stream.
#pragma once

#include <string_view>

namespace tovra {

// Writes "[desktop] " + line + "\n" to the standard error stream.
void diagnostic(std::string_view line);

// Writes `message` as one line to the standard error stream and ends the
// process with status 1. For the few startup failures the program cannot go on from.
[[noreturn]] void fatal(std::string_view message);

}  // namespace tovra

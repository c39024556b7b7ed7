// Semantic versions, as the package record holds the program's version.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tovra/result.h"

namespace tovra::config {

struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre_release;  // without the "-"; empty when absent
  std::string build;        // without the "+"; empty when absent
};

// "major.minor.patch", then optionally "-" and dot-separated pre-release
// identifiers, then optionally "+" and dot-separated build identifiers.
Result<SemVer> parse_semver(std::string_view text);

// "major.minor.patch[-pre][+build]".
std::string to_string(const SemVer& version);

}  // namespace tovra::config

// Reads the web-platform-tests URL vectors (urltestdata.json, toascii.json)
// from the folder given at build time.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tovra::url::testing {

// The folder holding the vectors, or nullopt (with a loud message on stderr)
// when it is missing.
std::optional<std::string> wpt_dir();

// The objects of a vector file, comments dropped.
std::vector<nlohmann::json> read_wpt_cases(const std::string& file_name);

}  // namespace tovra::url::testing

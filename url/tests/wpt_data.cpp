/*
 * Loads URL conformance cases from JSON files in a folder that an environment variable can
 * override at run time; without the main vector file there, the reader yields no cases instead of
 * failing.
 */
#include "wpt_data.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace tovra::url::testing {

std::optional<std::string> wpt_dir() {
  const char* from_env = std::getenv("TOVRA_WPT_URL_DIR");
  // A variable that is set but empty still wins, and the probe below then looks in the current
  // directory.
  const std::string dir = from_env != nullptr ? from_env : TOVRA_WPT_URL_DIR;
  if (!std::filesystem::exists(std::filesystem::path(dir) / "urltestdata.json")) {
    std::fprintf(stderr,
                 "\n*** URL conformance vectors NOT FOUND in %s: conformance cases are SKIPPED ***\n\n",
                 dir.c_str());
    return std::nullopt;
  }
  return dir;
}

std::vector<nlohmann::json> read_wpt_cases(const std::string& file_name) {
  std::vector<nlohmann::json> cases;
  const auto dir = wpt_dir();
  if (!dir) return cases;
  std::ifstream in(std::filesystem::path(*dir) / file_name);
  const nlohmann::json all = nlohmann::json::parse(in);
  for (const auto& item : all) {
    if (item.is_object()) cases.push_back(item);
  }
  return cases;
}

}  // namespace tovra::url::testing

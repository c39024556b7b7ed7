// Where the system has no ICU (Windows before 10 version 1903, and Wine),
// international domain names cannot be mapped: a case whose result hangs on
// that mapping is reported on standard error as not checked, with the reason,
// and every other case runs.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "tovra/url/icu_api.h"

namespace tovra::url::testing {

// True, after saying so, when `error` is the parser's report of missing ICU.
inline bool not_checked_without_icu(std::string_view error, std::string_view what) {
  if (error.rfind("international domain names are unavailable", 0) != 0) return false;
  std::fprintf(stderr, "NOT CHECKED without ICU (%s): %.*s\n", icu::unavailable_reason(),
               static_cast<int>(std::min<std::size_t>(what.size(), 80)), what.data());
  return true;
}

}  // namespace tovra::url::testing

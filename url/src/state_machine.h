// The basic URL parser's state machine, over input that is already valid
// UTF-8, trimmed and free of tabs and newlines.
#pragma once

#include <string_view>

#include "url_record.h"

namespace tovra::url::detail {

Result<UrlRecord> run_state_machine(std::string_view input, const Url* base);

}  // namespace tovra::url::detail

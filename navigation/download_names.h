// The names downloads are saved under: what a server or page suggests is made
// a plain, visible file name, numbered when that name is taken.
#pragma once

#include <string>
#include <string_view>

namespace tovra::navigation {

// The name for a file when nothing usable is suggested.
inline constexpr std::string_view kFallbackFileName = "descarga";

// The last path component only; controls, line separators, the characters
// Windows refuses (<>:"|?*) and look-alike slashes replaced by "_", Unicode
// format characters (invisible and direction-changing ones) dropped, invalid
// UTF-8 replaced; no leading dots or spaces (a hidden file, "." or ".."), no
// trailing ones; a Windows device name ("CON", "nul.txt") prefixed with "_";
// at most kMaxFileNameBytes; kFallbackFileName when nothing is left. The same
// on every system.
std::string sanitize_file_name(std::string_view suggested);
inline constexpr std::size_t kMaxFileNameBytes = 200;  // room for " (N)" and a partial suffix below NAME_MAX

// `name` for attempt 0; "stem (N).ext" for attempt N ("archive (1).tar.gz").
std::string numbered_file_name(std::string_view name, unsigned attempt);

// The two together: the name a download tries at its `attempt`-th try.
std::string download_file_name(std::string_view suggested, unsigned attempt);

}  // namespace tovra::navigation

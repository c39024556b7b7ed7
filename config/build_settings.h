// Values fixed when the executable is built: the web URL's text, which each
// executable brings in its own small generated object (see
// build_settings.cpp.in), and the name of the platform built for.
#pragma once

#include <string_view>

namespace tovra {

// The web URL exactly as TOVRA_URL set it: nothing appended, nothing checked.
std::string_view web_url_text();

// The platform the bridge object reports: the target system's, never the
// system the program happens to run on.
#if defined(_WIN32)
inline constexpr std::string_view kPlatformName = "windows";
#elif defined(__APPLE__)
inline constexpr std::string_view kPlatformName = "macos";
#else
inline constexpr std::string_view kPlatformName = "linux";
#endif

}  // namespace tovra

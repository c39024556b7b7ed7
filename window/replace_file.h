// The state file's few system calls, one source file per platform.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "tovra/result.h"

namespace tovra::window {

// Replaces `file` whole: a temporary file beside it is written and flushed to
// disk, then takes the file's place in one step, so that a crash or a full
// disk leaves the previous file whole and no temporary file stays behind.
Status replace_file(const std::filesystem::path& file, std::string_view text);

// Creates `folder` and its missing parents, the user's alone (on Linux mode
// 0700, see make_private_directory; on Windows the profile's folders are).
Status make_private_folder(const std::filesystem::path& folder);

// The contents of a regular file of at most `max_bytes`; nullopt for a missing
// or unreadable file, anything but a regular file and a larger file. Never
// waits on what is at the path (a FIFO without a writer, a device).
std::optional<std::string> read_regular_file(const std::filesystem::path& file, std::size_t max_bytes);

}  // namespace tovra::window

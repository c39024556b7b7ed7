// The window-state file: one record per window label, in a fixed JSON layout
// that outlives updates of the program, read once and replaced whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "tovra/result.h"

namespace tovra::window {

struct WindowRecord {
  std::uint32_t width = 0;   // inner, normal state, physical pixels
  std::uint32_t height = 0;
  std::int32_t x = 0;        // outer position as last reported
  std::int32_t y = 0;
  std::int32_t prev_x = 0;   // position before the last move
  std::int32_t prev_y = 0;
  bool maximized = false;
  bool visible = true;
  bool decorated = true;
  bool fullscreen = false;

  friend bool operator==(const WindowRecord&, const WindowRecord&) = default;
  // The all-default record counts as no saved record at all.
  bool is_default() const { return *this == WindowRecord{}; }
};

using WindowStateMap = std::map<std::string, WindowRecord, std::less<>>;

// Any fault (not JSON, not an object, a field missing, of the wrong type or
// out of range) gives an empty map. Unknown extra fields are ignored.
WindowStateMap parse_window_state(std::string_view text);

// Two-space indent, ": " between name and value, fields in record order, no
// final newline; "{}" for an empty map.
std::string serialize_window_state(const WindowStateMap& map);

// The largest window-state file that is read; a record takes about 200 bytes.
inline constexpr std::size_t kMaxStateFileBytes = 64 * 1024;

// A missing or unreadable file, anything but a regular file (a FIFO, a
// device, a folder, a symbolic link to one of them) and a file larger than
// kMaxStateFileBytes are an empty map. The read never blocks.
WindowStateMap load_window_state(const std::filesystem::path& file);

// Creates the folder if needed (the user's alone: see make_private_directory),
// writes a temporary file (0600) beside the old one, flushes it to disk and
// renames it over the old file: a crash or a full disk leaves the previous
// file whole.
Status save_window_state(const std::filesystem::path& file, const WindowStateMap& map);

// The per-user configuration folder of the application, followed by the
// identifier: on Linux $XDG_CONFIG_HOME (or $HOME/.config), on Windows the
// user's roaming application-data folder.
Result<std::filesystem::path> window_state_directory(std::string_view identifier);

}  // namespace tovra::window

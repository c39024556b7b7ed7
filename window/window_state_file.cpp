// Reading and writing the window-state file.
#include "window/window_state_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <nlohmann/json.hpp>

#include "tovra/private_directory.h"

namespace tovra::window {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

template <class T>
std::optional<T> integer_field(const json& record, const char* name) {
  auto it = record.find(name);
  if (it == record.end()) return std::nullopt;
  // Parsed non-negative integers are unsigned, negative ones signed; a number
  // with a fraction or an exponent is of the wrong type.
  if (it->is_number_unsigned()) {
    auto v = it->get<std::uint64_t>();
    if (v > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return std::nullopt;
    return static_cast<T>(v);
  }
  if (it->is_number_integer()) {
    auto v = it->get<std::int64_t>();
    if (v < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
        v > static_cast<std::int64_t>(std::numeric_limits<T>::max()))
      return std::nullopt;
    return static_cast<T>(v);
  }
  return std::nullopt;
}

std::optional<bool> bool_field(const json& record, const char* name) {
  auto it = record.find(name);
  if (it == record.end() || !it->is_boolean()) return std::nullopt;
  return it->get<bool>();
}

std::optional<WindowRecord> parse_record(const json& value) {
  if (!value.is_object()) return std::nullopt;
  auto width = integer_field<std::uint32_t>(value, "width");
  auto height = integer_field<std::uint32_t>(value, "height");
  auto x = integer_field<std::int32_t>(value, "x");
  auto y = integer_field<std::int32_t>(value, "y");
  auto prev_x = integer_field<std::int32_t>(value, "prev_x");
  auto prev_y = integer_field<std::int32_t>(value, "prev_y");
  auto maximized = bool_field(value, "maximized");
  auto visible = bool_field(value, "visible");
  auto decorated = bool_field(value, "decorated");
  auto fullscreen = bool_field(value, "fullscreen");
  if (!width || !height || !x || !y || !prev_x || !prev_y || !maximized || !visible || !decorated ||
      !fullscreen)
    return std::nullopt;
  return WindowRecord{*width, *height, *x, *y, *prev_x, *prev_y,
                      *maximized, *visible, *decorated, *fullscreen};
}

std::string errno_text(const std::string& what) { return what + ": " + std::strerror(errno); }

}  // namespace

WindowStateMap parse_window_state(std::string_view text) {
  json document = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (document.is_discarded() || !document.is_object()) return {};
  WindowStateMap map;
  for (const auto& [label, value] : document.items()) {
    auto record = parse_record(value);
    if (!record) return {};
    map.emplace(label, *record);
  }
  return map;
}

std::string serialize_window_state(const WindowStateMap& map) {
  ordered_json document = ordered_json::object();
  for (const auto& [label, r] : map) {
    ordered_json record = ordered_json::object();
    record["width"] = r.width;
    record["height"] = r.height;
    record["x"] = r.x;
    record["y"] = r.y;
    record["prev_x"] = r.prev_x;
    record["prev_y"] = r.prev_y;
    record["maximized"] = r.maximized;
    record["visible"] = r.visible;
    record["decorated"] = r.decorated;
    record["fullscreen"] = r.fullscreen;
    document[label] = std::move(record);
  }
  // Labels are the program's own, but a label that is not valid UTF-8 must
  // not stop the save: replace such bytes instead of throwing.
  return document.dump(2, ' ', false, ordered_json::error_handler_t::replace);
}

WindowStateMap load_window_state(const std::filesystem::path& file) {
  // Read before the window exists, so nothing at this path may hold the
  // start: the open never waits (a FIFO without a writer, a device), only a
  // regular file is read, and only up to a size no real record comes near.
  int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return {};
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > off_t{kMaxStateFileBytes}) return {};
  // One byte more than allowed tells a file that grew since the fstat.
  std::string text(kMaxStateFileBytes + 1, '\0');
  std::size_t length = 0;
  while (length < text.size()) {
    ssize_t n = ::read(fd, text.data() + length, text.size() - length);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return {};
    if (n == 0) break;
    length += static_cast<std::size_t>(n);
  }
  if (length > kMaxStateFileBytes) return {};
  text.resize(length);
  return parse_window_state(text);
}

Status save_window_state(const std::filesystem::path& file, const WindowStateMap& map) {
  // The folder is the user's alone; mkstemp makes the file 0600.
  if (auto made = make_private_directory(file.parent_path()); !made) return made;

  std::string text = serialize_window_state(map);
  std::string temporary = (file.parent_path() / (file.filename().string() + ".XXXXXX")).string();
  int fd = mkstemp(temporary.data());
  if (fd < 0) return fail(errno_text("could not create a file beside " + file.string()));

  auto give_up = [&](const std::string& why) {
    Error error = fail(errno_text(why));
    ::close(fd);
    ::unlink(temporary.c_str());
    return error;
  };
  std::size_t written = 0;
  while (written < text.size()) {
    ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return give_up("could not write " + temporary);
    written += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) return give_up("could not flush " + temporary);
  if (::close(fd) != 0) {
    Error error = fail(errno_text("could not close " + temporary));
    ::unlink(temporary.c_str());
    return error;
  }
  if (::rename(temporary.c_str(), file.c_str()) != 0) {
    Error error = fail(errno_text("could not replace " + file.string()));
    ::unlink(temporary.c_str());
    return error;
  }
  // Make the rename itself durable; a failure here leaves a whole file either way.
  if (int dir = ::open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return {};
}

Result<std::filesystem::path> window_state_directory(std::string_view identifier) {
  // The XDG rule: a relative $XDG_CONFIG_HOME is invalid and ignored.
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/')
    return std::filesystem::path(config) / identifier;
  if (const char* home = std::getenv("HOME"); home && home[0] == '/')
    return std::filesystem::path(home) / ".config" / identifier;
  return fail("neither XDG_CONFIG_HOME nor HOME is an absolute path");
}

}  // namespace tovra::window

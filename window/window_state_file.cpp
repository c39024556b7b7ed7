// Reading and writing the window-state file.
#include "window/window_state_file.h"

#include "window/replace_file.h"

#include <limits>
#include <optional>
#include <sstream>
#include <nlohmann/json.hpp>

namespace tovra::window {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// Looks the field up without inserting it and accepts only a value that fits T, so nothing is
// clamped or wrapped. As std::uint32_t, 4294967295 passes while 4294967296 and -1 give nullopt; as
// std::int32_t, 2147483648 gives nullopt.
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
  // is_number_integer() is also true for unsigned values, so the unsigned branch must come first:
  // read as std::int64_t, 18446744073709551615 would turn into -1 and pass as a coordinate.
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

// All ten fields are required, so adding one here makes files written without it load as an empty
// map.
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
  // These test presence, not value: a width of 0 or a visible of false is accepted.
  if (!width || !height || !x || !y || !prev_x || !prev_y || !maximized || !visible || !decorated ||
      !fullscreen)
    return std::nullopt;
  // The values are matched by position, so their order must follow the declaration order in
  // WindowRecord; swapped neighbours of the same type would still compile.
  return WindowRecord{*width, *height, *x, *y, *prev_x, *prev_y,
                      *maximized, *visible, *decorated, *fullscreen};
}

}  // namespace

WindowStateMap parse_window_state(std::string_view text) {
  // With exceptions off, a syntax error comes back as a discarded value, which the next line turns
  // into an empty map.
  json document = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (document.is_discarded() || !document.is_object()) return {};
  WindowStateMap map;
  for (const auto& [label, value] : document.items()) {
    auto record = parse_record(value);
    // One bad record drops those already parsed too, so a file is taken whole or not at all.
    if (!record) return {};
    map.emplace(label, *record);
  }
  return map;
}

std::string serialize_window_state(const WindowStateMap& map) {
  // Starting from an object rather than null makes an empty map print as "{}". The ordered type
  // keeps insertion order, so the assignments below fix the field order in the file.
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
  auto text = read_regular_file(file, kMaxStateFileBytes);
  if (!text) return {};
  return parse_window_state(*text);
}

Status save_window_state(const std::filesystem::path& file, const WindowStateMap& map) {
  // The folder has to exist before replace_file writes its temporary file there; if this fails,
  // nothing is written.
  if (auto made = make_private_folder(file.parent_path()); !made) return made;
  return replace_file(file, serialize_window_state(map));
}

}  // namespace tovra::window

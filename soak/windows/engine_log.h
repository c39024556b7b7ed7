// The fake engine's log as the soak reads it, a little more each time: the
// views the program has made (by the first address each was sent to), the
// navigations that completed, and the commands the engine did not know.
#pragma once

#include <cstddef>
#include <filesystem>
#include <set>
#include <string>

namespace tovra::soak {

class EngineLog {
 public:
  explicit EngineLog(std::filesystem::path path) : path_(std::move(path)) {}
  const std::filesystem::path& path() const { return path_; }

  int views_made();
  // The newest view that was not sent to the title bar page first.
  std::string content_view();
  bool completed(const std::string& view, const std::string& address);
  bool unknown_command(const std::string& line);
  std::size_t line_count() const { return lines_; }

 private:
  void read_more();
  void take(const std::string& line);

  std::filesystem::path path_;
  std::size_t offset_ = 0;
  std::size_t lines_ = 0;
  std::string partial_;
  std::set<std::string> views_;
  std::string content_view_;
  std::set<std::string> completed_;  // "view<TAB>address", for the soak's own addresses
  std::set<std::string> unknown_;
};

}  // namespace tovra::soak

// The marks of one start, for the start-up benchmark: with TOVRA_TIMELINE set
// to a file, each mark appends "<monotonic clock in ns> <name>" to it; unset,
// a mark costs a test of one pointer.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace tovra {

inline constexpr const char* kTimelineVariable = "TOVRA_TIMELINE";

// The monotonic clock in nanoseconds (CLOCK_MONOTONIC on Linux, which other
// programs read too).
inline std::int64_t monotonic_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

class TimelineFile {
 public:
  // `path`: the file to append to; null or empty writes nothing.
  explicit TimelineFile(const char* path) : path_(path ? path : "") {}

  bool on() const { return !path_.empty(); }

  // Appends one line. A file that cannot be opened loses the mark and
  // nothing else. Opened per mark, so no descriptor outlives it into the
  // processes the engine starts.
  void mark(std::string_view name, std::int64_t at_ns) const {
    if (!on()) return;
    std::string line = std::to_string(at_ns);
    line += ' ';
    for (char c : name) line += c == '\n' || c == '\r' ? ' ' : c;  // one line per mark
    line += '\n';
    if (std::FILE* file = std::fopen(path_.c_str(), "ab")) {
      std::fwrite(line.data(), 1, line.size(), file);
      std::fclose(file);
    }
  }

 private:
  std::string path_;
};

// The process's timeline, as the environment gave it at the first mark.
inline const TimelineFile& timeline() {
  static const TimelineFile file(std::getenv(kTimelineVariable));
  return file;
}

inline bool timeline_on() { return timeline().on(); }
inline void timeline_mark(std::string_view name) {
  if (timeline_on()) timeline().mark(name, monotonic_ns());
}

}  // namespace tovra

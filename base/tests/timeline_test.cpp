// The timeline file as the start-up benchmark reads it, and the rule that
// without a file nothing is written anywhere.
#include "tovra/timeline.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tovra/testing/system.h"

namespace tovra {
namespace {

std::vector<std::string> lines_of(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(Timeline, AppendsOneLinePerMarkInTheMonotonicClock) {
  const auto path = testing::make_temp_dir("tovra-timeline-") / "marks";
  { std::ofstream(path, std::ios::binary) << "7 an earlier process\n"; }
  const TimelineFile file(path.string().c_str());
  ASSERT_TRUE(file.on());

  const std::int64_t before = monotonic_ns();
  file.mark("toolkit ready", monotonic_ns());
  const std::int64_t after = monotonic_ns();
  // A name never spans lines: a reader takes each line for one mark.
  file.mark("main load committed tovra-app://x/\n42 forged\r", 42);

  const auto lines = lines_of(path);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "7 an earlier process");
  const auto space = lines[1].find(' ');
  ASSERT_NE(space, std::string::npos);
  const std::int64_t at = std::stoll(lines[1].substr(0, space));
  EXPECT_GE(at, before);
  EXPECT_LE(at, after);
  EXPECT_EQ(lines[1].substr(space + 1), "toolkit ready");
  EXPECT_EQ(lines[2], "42 main load committed tovra-app://x/ 42 forged ");
}

TEST(Timeline, WithoutAUsableFileWritesNothing) {
  const auto folder = testing::make_temp_dir("tovra-timeline-none-");
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(folder);
  // The process's own timeline: the variable is read once, at the first mark.
  testing::unset_env(kTimelineVariable);
  timeline_mark("main entered");
  EXPECT_FALSE(timeline_on());
  for (const char* path : {static_cast<const char*>(nullptr), "", "no-such-folder/marks"}) {
    const TimelineFile file(path);
    file.mark("toolkit ready", monotonic_ns());  // and no crash
  }
  std::filesystem::current_path(previous);
  EXPECT_TRUE(std::filesystem::is_empty(folder));
}

}  // namespace
}  // namespace tovra

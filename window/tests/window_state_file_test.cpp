// The window-state file: its exact layout, every malformed file read as an
// empty map, and a save that never leaves a broken file behind.
#include "window/window_state_file.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>
#include <string>
#include <thread>

#include "tovra/testing/system.h"

namespace tovra::window {
namespace {

namespace fs = std::filesystem;

// Reads in binary, so no newline is translated and comparisons are byte for byte. A file that
// cannot be opened gives an empty string, the same as an empty file.
std::string read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The numbers sit on the edges of their types: 4294967295 is the largest 32-bit unsigned value,
// and the lowest signed one is spelled as a subtraction because 2147483648 does not fit an int.
// The two records hold opposite flags, so a swapped or dropped flag shows. The malformed-file
// cases search for these exact numbers and the data file spells them out, so all three change
// together.
WindowStateMap sample_map() {
  return {{"main", WindowRecord{1296, 720, -1920, 24, 2147483647, -2147483647 - 1, true, false, true, false}},
          {"second", WindowRecord{4294967295u, 0, 0, 0, 0, 0, false, true, false, true}}};
}

class TempDir : public ::testing::Test {
 protected:
  TempDir() {
    dir_ = ::tovra::testing::make_temp_dir("window-state-");
  }
  // One test takes write permission away from the folder, so the owner's rights come back before
  // the removal. The error_code overloads keep a failed cleanup from throwing out of the
  // destructor.
  ~TempDir() override {
    std::error_code ec;
    fs::permissions(dir_, fs::perms::owner_all, ec);
    fs::remove_all(dir_, ec);
  }
  fs::path dir_;
};

TEST(WindowStateFile, LayoutIsByteForByteTheExpectedFile) {
  std::string expected = read_file(fs::path(TOVRA_WINDOW_TEST_DATA) / "window-state.json");
  // A missing data file also reads as empty, so this stops the test here rather than at a
  // confusing text difference.
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(serialize_window_state(sample_map()), expected);
  EXPECT_EQ(parse_window_state(expected), sample_map());
  EXPECT_EQ(serialize_window_state({}), "{}");
}

// The fields come in reverse order with an unknown "theme" among them, so reading goes by key and
// not by place.
TEST(WindowStateFile, ExtraFieldsAreIgnoredAndOtherIndentationIsRead) {
  auto map = parse_window_state(
      R"({"main":{"fullscreen":false,"decorated":true,"visible":true,"maximized":false,)"
      R"("prev_y":2,"prev_x":1,"y":20,"x":10,"height":600,"width":800,"theme":"dark"}, "x": )"
      R"({"width":1,"height":1,"x":0,"y":0,"prev_x":0,"prev_y":0,"maximized":true,"visible":true,)"
      R"("decorated":true,"fullscreen":false}})");
  ASSERT_EQ(map.size(), 2u);
  EXPECT_EQ(map.at("main"), (WindowRecord{800, 600, 10, 20, 1, 2, false, true, true, false}));
}

TEST(WindowStateFile, EveryMalformedFileIsAnEmptyMap) {
  const std::string good = serialize_window_state(sample_map());
  // Changes the first match only, which leaves the other record intact. The check for npos catches
  // a pattern that no longer occurs in the serialized text, since such a case would test nothing.
  auto with = [&](const std::string& from, const std::string& to) {
    std::string text = good;
    auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
  };
  // Without this, a parser that rejected everything would pass the whole list below.
  ASSERT_FALSE(parse_window_state(good).empty());
  // One bad field empties the whole map, not just its record: 4294967296 is one past the unsigned
  // limit and stands in "second", yet "main" is lost with it. Numbers must be plain integers, so
  // 1296.0 and 1.296e3 fail although their value would fit.
  for (const std::string& text : {
           std::string(""), std::string("   "), std::string("not json"), std::string("[]"),
           std::string("null"), std::string("42"), std::string("{\"main\": []}"),
           std::string("{\"main\": null}"), good.substr(0, good.size() - 1), good + "x",
           with("    \"height\": 720,\n", ""),           // a field missing
           with("\"width\": 1296", "\"width\": \"1296\""),  // wrong types
           with("\"maximized\": true", "\"maximized\": 1"),
           with("\"visible\": false", "\"visible\": null"),
           with("\"width\": 1296", "\"width\": 1296.0"),
           with("\"width\": 1296", "\"width\": 1.296e3"),
           with("\"width\": 1296", "\"width\": -1"),  // out of range
           with("\"width\": 4294967295", "\"width\": 4294967296"),
           with("\"x\": -1920", "\"x\": 2147483648"),
           with("\"prev_y\": -2147483648", "\"prev_y\": -2147483649"),
           with("\"y\": 24", "\"y\": 99999999999999999999999"),
       })
    EXPECT_TRUE(parse_window_state(text).empty()) << text;
}

TEST_F(TempDir, SaveCreatesTheFolderAndLoadReadsItBack) {
  fs::path file = dir_ / "config" / "com.tovra.desktop" / ".window-state.json";
  // Neither the file nor its folders exist yet, and loading reports that as an empty map.
  EXPECT_TRUE(load_window_state(file).empty());
  ASSERT_TRUE(save_window_state(file, sample_map()).ok());
  EXPECT_EQ(read_file(file), serialize_window_state(sample_map()));
  EXPECT_EQ(load_window_state(file), sample_map());
  // Every later save replaces the file whole.
  const WindowStateMap other{{"main", WindowRecord{960, 600, 1, 2, 3, 4, false, true, true, false}}};
  ASSERT_TRUE(save_window_state(file, other).ok());
  EXPECT_EQ(load_window_state(file), other);
  ASSERT_TRUE(save_window_state(file, {}).ok());
  EXPECT_EQ(read_file(file), "{}");
  // Nothing but the file is left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);
}

// FIFOs, symbolic links and mode bits: POSIX's.
#ifndef _WIN32
// Loads `file` on a thread. A load still waiting after 10 s (on a FIFO
// without a writer) is released by opening the FIFO's other end, and fails.
WindowStateMap load_or_fail_if_blocked(const fs::path& file) {
  std::promise<WindowStateMap> loaded;
  auto result = loaded.get_future();
  std::thread reader([&] { loaded.set_value(load_window_state(file)); });
  if (result.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    ADD_FAILURE() << "reading " << file << " blocked";
    // Opening for writing releases a reader stuck in open. With O_NONBLOCK this call returns at
    // once even when nobody is reading, so the helper cannot hang in turn.
    int writer = ::open(file.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) ::close(writer);  // the reader then meets the end of the file
    // The thread has to be joined before the return, because destroying a joinable std::thread
    // terminates the program.
    reader.join();
    return result.get();
  }
  reader.join();
  return result.get();
}

TEST_F(TempDir, OnlyASmallRegularFileIsReadAndNothingBlocks) {
  // The size passed to the padding helper must be at least the length of this text, or the
  // unsigned subtraction wraps around.
  const std::string record = serialize_window_state(sample_map());
  // Valid text padded with spaces to `size` bytes.
  auto padded = [&](std::size_t size) { return record + std::string(size - record.size(), ' '); };
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // load starts.
  auto write = [](const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; };

  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
    // True expects the sample map back, false an empty one.
    bool read;
  };
  // The size limit is inclusive: kMaxStateFileBytes is still read, one byte more is not. Links are
  // followed, and what counts is the file they lead to.
  const std::vector<Case> cases = {
      {"exactly 64 KiB", [&](const fs::path& f) { write(f, padded(kMaxStateFileBytes)); }, true},
      {"a link to a regular file", [&](const fs::path& f) {
         write(dir_ / "elsewhere.json", record);
         fs::create_symlink(dir_ / "elsewhere.json", f);
       }, true},
      {"64 KiB and one byte", [&](const fs::path& f) { write(f, padded(kMaxStateFileBytes + 1)); }, false},
      {"100 MB, sparse", [&](const fs::path& f) {
         write(f, record);
         // Growing the file this way writes no data, so the case costs little time or disk space.
         fs::resize_file(f, 100'000'000);
       }, false},
      {"a FIFO", [](const fs::path& f) { ASSERT_EQ(mkfifo(f.c_str(), 0600), 0); }, false},
      {"a link to a FIFO", [&](const fs::path& f) {
         ASSERT_EQ(mkfifo((dir_ / "pipe").c_str(), 0600), 0);
         fs::create_symlink(dir_ / "pipe", f);
       }, false},
      {"a folder", [](const fs::path& f) { fs::create_directory(f); }, false},
      {"a dangling link", [&](const fs::path& f) { fs::create_symlink(dir_ / "nowhere", f); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Some cases leave a second entry such as "pipe" behind, which would make the next mkfifo or
    // create_symlink fail. Removing a link does not touch its target.
    for (const auto& entry : fs::directory_iterator(dir_)) fs::remove_all(entry.path());
    const fs::path file = dir_ / ".window-state.json";
    c.make(file);
    EXPECT_EQ(load_or_fail_if_blocked(file), c.read ? sample_map() : WindowStateMap{});
  }
}

TEST_F(TempDir, SavedFileAndFoldersAreTheUsersAloneWhateverTheUmask) {
  const fs::path existing = dir_ / "config";  // the user's, with the usual modes
  fs::create_directory(existing);
  fs::permissions(existing, fs::perms(0755));
  // With no umask the modes seen below come from the save itself, not from the environment.
  const mode_t old_umask = ::umask(0);
  const fs::path fresh = existing / "new" / "com.tovra.desktop" / ".window-state.json";
  auto saved = save_window_state(fresh, sample_map());
  // A folder of the program's own from an earlier version, open to everyone.
  const fs::path earlier = dir_ / "earlier" / ".window-state.json";
  fs::create_directory(earlier.parent_path());
  fs::permissions(earlier.parent_path(), fs::perms(0777));
  auto saved_again = save_window_state(earlier, sample_map());
  ::umask(old_umask);
  // Checked only after the old umask is back: a failing ASSERT leaves the test at once and would
  // otherwise leave the process with umask 0.
  ASSERT_TRUE(saved.ok()) << saved.error();
  ASSERT_TRUE(saved_again.ok()) << saved_again.error();

  auto mode = [](const fs::path& p) { return static_cast<unsigned>(fs::symlink_status(p).permissions()); };
  // A folder that was already there further up keeps its 0755, while the missing ones are created
  // as 0700. The file's direct parent is tightened even when it exists, here from 0777 to 0700.
  EXPECT_EQ(mode(existing), 0755u);
  EXPECT_EQ(mode(existing / "new"), 0700u);
  EXPECT_EQ(mode(fresh.parent_path()), 0700u);
  EXPECT_EQ(mode(fresh), 0600u);
  EXPECT_EQ(mode(earlier.parent_path()), 0700u);
  EXPECT_EQ(mode(earlier), 0600u);
}

#endif

TEST_F(TempDir, FailedSaveLeavesThePreviousFileWhole) {
  fs::path file = dir_ / ".window-state.json";
  ASSERT_TRUE(save_window_state(file, sample_map()).ok());
  const std::string before = read_file(file);

  if (::tovra::testing::folder_permissions_bind()) {
    // A folder that cannot take the temporary file.
    fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(save_window_state(file, {}).ok());
    // The later steps need to write here again.
    fs::permissions(dir_, fs::perms::owner_all);
    EXPECT_EQ(read_file(file), before);
  }
  // The file's place is taken by a folder that cannot be replaced: the write
  // of the new text succeeds, the rename fails, and no temporary file stays.
  fs::path blocked = dir_ / "blocked";
  // The inner folder makes "blocked" non-empty and shows afterwards that its contents were not
  // touched.
  fs::create_directories(blocked / "inside");
  EXPECT_FALSE(save_window_state(blocked, sample_map()).ok());
  EXPECT_TRUE(fs::is_directory(blocked / "inside"));

  // A full disk, played by a file-size limit: the write stops part-way.
  {
    ::tovra::testing::FileSizeLimit limit(16);
    // The limit is 16 bytes, less than one serialized record, so the write cannot finish. Its
    // block ends before the old file is compared.
    if (limit.active()) {
      auto saved = save_window_state(file, {{"other", WindowRecord{}}});
      EXPECT_FALSE(saved.ok());
    } else {
      std::fprintf(stderr, "NOT CHECKED here: a full disk (no per-process file-size limit)\n");
    }
  }
  EXPECT_EQ(read_file(file), before);

  // Only the previous file and the blocking folder are there: no temporary file stays.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);
}

#ifdef _WIN32
TEST(WindowStateDirectory, IsTheRoamingApplicationDataFolderWithTheIdentifier) {
  const fs::path roaming = ::tovra::testing::use_fresh_config_home();
  EXPECT_EQ(*window_state_directory("com.tovra.desktop"), roaming / "com.tovra.desktop");
}
#else
// XDG_CONFIG_HOME wins when it is absolute. A relative value counts as unset and falls back to
// .config under HOME, and with neither variable the result is an error rather than a guessed path.
TEST(WindowStateDirectory, FollowsXdgConfigHomeThenHome) {
  using ::tovra::testing::set_env;
  using ::tovra::testing::unset_env;
  set_env("XDG_CONFIG_HOME", "/x/config");
  set_env("HOME", "/home/ana");
  EXPECT_EQ(*window_state_directory("com.tovra.desktop"), fs::path("/x/config/com.tovra.desktop"));
  set_env("XDG_CONFIG_HOME", "relative");
  EXPECT_EQ(*window_state_directory("com.tovra.desktop"), fs::path("/home/ana/.config/com.tovra.desktop"));
  unset_env("XDG_CONFIG_HOME");
  EXPECT_EQ(*window_state_directory("com.tovra.desktop"), fs::path("/home/ana/.config/com.tovra.desktop"));
  unset_env("HOME");
  EXPECT_FALSE(window_state_directory("com.tovra.desktop").ok());
}
#endif

}  // namespace
}  // namespace tovra::window

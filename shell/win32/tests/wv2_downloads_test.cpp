// Downloads of the content view, against the fake engine, which writes a
// finished download to its result path whatever is there: only the web
// app's own top-level answers are saved, no file of the user's is ever
// replaced, and a saved file is told of in a toast.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fake_toasts.h"
#include "tovra/testing/system.h"
#include "win32.text.h"
#include "win32_processes.h"
#include "wv2_test_program.h"

namespace tovra::shell::wv2 {
namespace {

namespace fs = std::filesystem;
namespace toasts = win32::fake_toasts;
using harness::content;
using harness::title_bar;
using harness::web;
using win32::harness::read_file;

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(win32::utf8(entry.path().filename().wstring()));
  std::sort(names.begin(), names.end());
  return names;
}

void write(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

// The web app's page follows a link to `path`, answered with a file that
// the engine would save as `proposed`.
fake::DownloadAnswer download_of_a_link(const std::string& path, const fs::path& proposed) {
  EXPECT_TRUE(content().begin_navigation(web(path), web("/informes")));
  auto answer = content().start_download(web(path), proposed.string());
  content().fail_navigation(web(path), COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED);
  return answer;
}

TEST(Wv2Downloads, OnlyTheWebAppsOwnTopLevelAnswersAreSaved) {
  TOVRA_FAKE_ENGINE_ONLY();
  const fs::path folder = testing::make_temp_dir("wv2-downloads-");
  const std::string proposed = (folder / "informe.csv").string();
  EXPECT_FALSE(download_of_a_link("/exportar/informe.csv", proposed).cancelled);

  // The same navigation started by another site's document (a frame that
  // navigated the top), or with no Referer at all: refused.
  for (const std::string& referrer : {std::string("https://ads.example/"), std::string()}) {
    ASSERT_TRUE(content().begin_navigation(web("/exportar/informe.csv"), referrer));
    EXPECT_TRUE(content().start_download(web("/exportar/informe.csv"), proposed).cancelled) << referrer;
    content().fail_navigation(web("/exportar/informe.csv"), COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED);
  }
  // Not the answer to the top-level navigation (a frame's, a script's): refused.
  EXPECT_TRUE(content().start_download(web("/exportar/otro.csv"), proposed).cancelled);
  // Another site's file, even at the top level: refused.
  ASSERT_FALSE(content().begin_navigation("https://elsewhere.example/file.zip"));
  EXPECT_TRUE(content().start_download("https://elsewhere.example/file.zip", proposed).cancelled);
  // The title bar saves nothing.
  EXPECT_TRUE(title_bar().start_download("http://tovra.localhost/titlebar.html", proposed).cancelled);
}

TEST(Wv2Downloads, NoFileOfTheUsersIsReplacedAndEachSavedFileIsToldOf) {
  TOVRA_FAKE_ENGINE_ONLY();
  const fs::path folder = testing::make_temp_dir("wv2-downloads-");
  const std::string name = "I+D & ventas 'Q1'";
  write(folder / (name + ".csv"), "already here");
  toasts::shown().clear();

  // Two downloads of one name at once; while they run, the user saves a
  // file under the name the first would have taken next.
  auto first = download_of_a_link("/exportar/1", folder / (name + ".csv"));
  auto second = download_of_a_link("/exportar/2", folder / (name + ".csv"));
  ASSERT_FALSE(first.cancelled);
  ASSERT_FALSE(second.cancelled);
  // The engine's own download dialog would point at a file that moves.
  EXPECT_TRUE(first.handled);
  write(folder / (name + " (1).csv"), "the user's");
  content().finish_download(first.download, "first");
  content().finish_download(second.download, "second");

  EXPECT_EQ(read_file(folder / (name + ".csv")), "already here");
  EXPECT_EQ(read_file(folder / (name + " (1).csv")), "the user's");
  EXPECT_EQ(read_file(folder / (name + " (2).csv")), "first");
  EXPECT_EQ(read_file(folder / (name + " (3).csv")), "second");
  // Nothing else is left in the folder.
  EXPECT_EQ(names_in(folder), (std::vector<std::string>{name + " (1).csv", name + " (2).csv", name + " (3).csv",
                                                         name + ".csv"}));

  fake::settle();
  ASSERT_EQ(toasts::shown().size(), 2u);
  for (int i = 0; i < 2; ++i) {
    const toasts::Shown& toast = toasts::shown()[static_cast<std::size_t>(i)];
    EXPECT_EQ(toast.app_id, "com.tovra.desktop");
    EXPECT_EQ(toast.binding_template, "ToastGeneric");
    EXPECT_EQ(toast.texts, (std::vector<std::string>{"Descarga completada", "\xC2\xAB" + name + " (" +
                                                                               std::to_string(i + 2) + ").csv\xC2\xBB"
                                                                               " se guard\xC3\xB3 en " +
                                                                               win32::utf8(folder.wstring())}));
  }
}

TEST(Wv2Downloads, ABrokenOffDownloadLeavesNothingBehind) {
  TOVRA_FAKE_ENGINE_ONLY();
  const fs::path folder = testing::make_temp_dir("wv2-downloads-");
  toasts::shown().clear();
  auto broken = download_of_a_link("/exportar/informe.csv", folder / "informe.csv");
  ASSERT_FALSE(broken.cancelled);
  content().interrupt_download(broken.download);
  fake::settle();
  EXPECT_TRUE(names_in(folder).empty());
  EXPECT_TRUE(toasts::shown().empty());
}

// Where the system refuses the toast (no shortcut carries the identifier),
// the file is saved all the same and the refusal is a line on standard error.
TEST(Wv2Downloads, AFileIsSavedWhereTheSystemShowsNoToast) {
  TOVRA_FAKE_ENGINE_ONLY();
  const fs::path folder = testing::make_temp_dir("wv2-downloads-");
  toasts::registered().clear();
  toasts::shown().clear();
  auto saved = download_of_a_link("/exportar/informe.csv", folder / "informe.csv");
  content().finish_download(saved.download, "data");
  fake::settle();
  toasts::registered().insert("com.tovra.desktop");
  EXPECT_EQ(read_file(folder / "informe.csv"), "data");
  EXPECT_TRUE(toasts::shown().empty());
}

}  // namespace
}  // namespace tovra::shell::wv2

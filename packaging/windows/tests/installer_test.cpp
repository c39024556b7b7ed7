// The Windows installer, run silently in a Wine prefix of its own on a
// virtual display: what it installs and registers, the installed program
// started through its shortcut and reached through the tovra link, and what
// the uninstaller removes and leaves.
#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "installer_test_support.h"
#include "win32.text.h"

namespace tovra::installer_test {
namespace {

using shell::win32::utf8;
using shell::win32::wide;

const fs::path kBuild = program_dir();

// The folders the installer and the program use, for this prefix's user.
struct Layout {
  fs::path dir = known_folder(FOLDERID_LocalAppData) / "Programs" / "Tovra";
  fs::path program = dir / "tovra.exe";
  fs::path uninstaller = dir / "uninstall.exe";
  fs::path loader = dir / "WebView2Loader.dll";
  fs::path shortcut = known_folder(FOLDERID_Programs) / "Tovra.lnk";
  fs::path state_file = known_folder(FOLDERID_RoamingAppData) / "com.tovra.desktop" / ".window-state.json";
};

constexpr wchar_t kProtocolKey[] = L"Software\\Classes\\tovra";
constexpr wchar_t kUninstallKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\com.tovra.desktop";

class InstallerTest : public ::testing::Test {
 protected:
  // A run that stopped half-way leaves an installation behind: start from
  // none.
  void SetUp() override {
    RegDeleteTreeW(HKEY_CURRENT_USER, kProtocolKey);
    RegDeleteTreeW(HKEY_CURRENT_USER, kUninstallKey);
    std::error_code ignored;
    fs::remove_all(at.dir, ignored);
    fs::remove(at.shortcut, ignored);
    fs::remove(at.state_file, ignored);
  }

  void install(const char* installer) {
    Process setup = start(kBuild / installer, {"/S"});
    ASSERT_NE(setup.handle, nullptr) << installer;
    ASSERT_EQ(setup.wait(), 0) << installer << " did not end with status 0";
  }

  // The uninstaller copies itself to a temporary folder, starts the copy and
  // ends at once: its work shows in what disappears.
  void uninstall() {
    Process remover = start(at.uninstaller, {"/S"});
    ASSERT_NE(remover.handle, nullptr);
    EXPECT_EQ(remover.wait(), 0);
    EXPECT_TRUE(wait_for([&] {
      return !fs::exists(at.dir) && !fs::exists(at.shortcut) && !key_exists(HKEY_CURRENT_USER, kProtocolKey) &&
             !key_exists(HKEY_CURRENT_USER, kUninstallKey);
    })) << "left behind: folder " << fs::exists(at.dir) << ", shortcut " << fs::exists(at.shortcut)
        << ", tovra key " << key_exists(HKEY_CURRENT_USER, kProtocolKey) << ", uninstall key "
        << key_exists(HKEY_CURRENT_USER, kUninstallKey);
  }

  Layout at;
};

TEST_F(InstallerTest, InstallsForTheUserAndUninstallsAllOfItButTheUsersFiles) {
  // What the user's earlier runs left: the window state and web data.
  const std::string state = "{\"main\":{\"width\":1000}}";
  write_file(at.state_file, state);
  const fs::path web_data = known_folder(FOLDERID_LocalAppData) / "com.tovra.desktop" / "EBWebView" / "Local State";
  write_file(web_data, "{}");

  install("Tovra_0.1.0_x64-setup.exe");

  // The stripped program, byte for byte, and the loader when the build has one.
  EXPECT_EQ(read_file(at.program), read_file(kBuild / TOVRA_PACKED_PROGRAM));
  EXPECT_FALSE(read_file(at.program).empty());
  EXPECT_TRUE(fs::exists(at.uninstaller));
  EXPECT_EQ(fs::exists(at.loader), fs::exists(kBuild / "WebView2Loader.dll"));

  // The Start-menu shortcut starts the program and carries the identifier.
  EXPECT_EQ(fs::path(link_target(at.shortcut)), at.program);
  EXPECT_EQ(link_app_id(read_file(at.shortcut)), std::optional<std::wstring>(L"com.tovra.desktop"));

  const std::wstring program = at.program.wstring();
  const std::wstring protocol = kProtocolKey;
  const std::wstring entry = kUninstallKey;
  struct Value {
    std::wstring key, name, expected;
  };
  for (const Value& v : std::vector<Value>{
           {protocol, L"", L"URL:Tovra"},
           {protocol, L"URL Protocol", L""},
           {protocol + L"\\DefaultIcon", L"", L"\"" + program + L"\",0"},
           {protocol + L"\\shell\\open\\command", L"", L"\"" + program + L"\" \"%1\""},
           {entry, L"DisplayName", L"Tovra"},
           {entry, L"DisplayVersion", L"0.1.0"},
           {entry, L"Publisher", L"Tovra"},
           {entry, L"DisplayIcon", L"\"" + program + L"\",0"},
           {entry, L"InstallLocation", at.dir.wstring()},
           {entry, L"UninstallString", L"\"" + at.uninstaller.wstring() + L"\""},
           {entry, L"QuietUninstallString", L"\"" + at.uninstaller.wstring() + L"\" /S"},
       }) {
    EXPECT_EQ(registry_string(HKEY_CURRENT_USER, v.key, v.name), std::optional<std::wstring>(v.expected))
        << utf8(v.key) << " " << utf8(v.name);
  }

  uninstall();
  EXPECT_EQ(read_file(at.state_file), state);
  EXPECT_EQ(read_file(web_data), "{}");
}

TEST_F(InstallerTest, InstalledProgramStartsFromItsShortcutAndTakesTheTovraLink) {
  install("tovra-probe-setup.exe");
  const fs::path log = fs::temp_directory_path() / "tovra-installed-probe.log";
  fs::remove(log);
  SetEnvironmentVariableW(L"TOVRA_PROBE_LOG", log.wstring().c_str());

  ClassesMirror mirror(L"tovra");

  Process opener = run_start({utf8(at.shortcut.wstring())}, false);
  ASSERT_NE(opener.handle, nullptr);
  EXPECT_EQ(opener.wait(), 0) << "the shortcut did not start";
  ASSERT_TRUE(wait_for([&] { return FindWindowW(L"TovraWindow", L"Tovra") != nullptr; })) << read_file(log);
  Process first = process_of(FindWindowW(L"TovraWindow", L"Tovra"));
  ASSERT_NE(first.handle, nullptr);
  EXPECT_EQ(process_path(first), at.program);
  ASSERT_TRUE(wait_for([&] { return read_file(log).rfind("ready ", 0) == 0; })) << read_file(log);

  // The link goes through the registered command to a second launch, which
  // hands it over as the only argument and ends with status 0.
  const std::string link = "tovra://auth?code=4/0A b&c=%22d%22";
  Process later = run_start({link}, true);
  ASSERT_NE(later.handle, nullptr);
  EXPECT_EQ(later.wait(), 0);
  const std::string expected = "launch\t" + utf8(at.program.wstring()) + "\t" + link + "\n";
  EXPECT_TRUE(wait_for([&] { return read_file(log).find(expected) != std::string::npos; })) << read_file(log);

  // Closing saves the window's record in the roaming folder.
  PostMessageW(FindWindowW(L"TovraWindow", L"Tovra"), WM_CLOSE, 0, 0);
  EXPECT_EQ(first.wait(), 0);
  const std::string saved = read_file(at.state_file);
  EXPECT_NE(saved.find("\"main\""), std::string::npos) << saved;

  uninstall();
  EXPECT_EQ(read_file(at.state_file), saved);
}

}  // namespace
}  // namespace tovra::installer_test

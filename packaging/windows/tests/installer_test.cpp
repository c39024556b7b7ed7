// The Windows installer, run silently in a Wine prefix of its own on a
// virtual display: what it installs and registers, the installed program
// started through its shortcut and reached through the tovra link, and what
// the uninstaller removes and leaves.
#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "fake_engine/fake_views_by_page.h"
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
constexpr wchar_t kHttpKey[] = L"Software\\Classes\\http";
constexpr wchar_t kUninstallKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\com.tovra.desktop";

class InstallerTest : public ::testing::Test {
 protected:
  // A run that stopped half-way leaves an installation behind: start from
  // none.
  void SetUp() override {
    RegDeleteTreeW(HKEY_CURRENT_USER, kProtocolKey);
    RegDeleteTreeW(HKEY_CURRENT_USER, kUninstallKey);
    RegDeleteTreeW(HKEY_CURRENT_USER, kHttpKey);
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

  // Closing the running program saves the window's record in the roaming
  // folder, and uninstalling leaves that record as it was.
  void close_then_uninstall(Process& program) {
    PostMessageW(FindWindowW(L"TovraWindow", L"Tovra"), WM_CLOSE, 0, 0);
    EXPECT_EQ(program.wait(), 0);
    const std::string saved = read_file(at.state_file);
    EXPECT_NE(saved.find("\"main\""), std::string::npos) << saved;
    uninstall();
    EXPECT_EQ(read_file(at.state_file), saved);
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

  close_then_uninstall(first);
}

// A running program holds its executable: installing again, and
// uninstalling, close it first, as its close button does.
TEST_F(InstallerTest, InstallingAgainAndUninstallingCloseTheRunningProgram) {
  install("tovra-probe-setup.exe");
  for (const bool again : {true, false}) {
    SCOPED_TRACE(again ? "installing again" : "uninstalling");
    fs::remove(at.state_file);
    Process program = start(at.program, {});
    ASSERT_TRUE(wait_for([&] { return FindWindowW(L"TovraWindow", L"Tovra") != nullptr; }));
    if (again) {
      install("tovra-probe-setup.exe");
      EXPECT_TRUE(fs::exists(at.program));
    } else {
      uninstall();
    }
    EXPECT_EQ(program.wait(), 0);
    EXPECT_NE(read_file(at.state_file).find("\"main\""), std::string::npos);
  }
}

// Run with its pages, the installer looks for the WebView2 runtime where its
// installers register it and, without one or with one older than the
// program needs, says so in Spanish before anything is installed; answering
// No leaves the system as it was.
TEST_F(InstallerTest, TellsWhenTheWebView2RuntimeIsMissing) {
#ifndef TOVRA_FAKE_ENGINE_SETUP
  GTEST_SKIP() << "built without the WebView2 SDK: the installer checks no runtime version";
#endif
  const std::wstring client = L"Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
  struct Case {
    const char* name;
    HKEY root;
    REGSAM view;
    const wchar_t* version;  // nullptr: no key
    const char* message;     // what the installer says first; nullptr: its first page
  };
  const char* missing = "necesita Microsoft Edge WebView2 Runtime, que no está instalado en este equipo";
  const char* too_old = "necesita Microsoft Edge WebView2 Runtime 131.0.2903.40 o posterior";
  for (const Case& c : {
           Case{"no runtime", HKEY_CURRENT_USER, 0, nullptr, missing},
           Case{"per user, version 0.0.0.0", HKEY_CURRENT_USER, 0, L"0.0.0.0", missing},
           Case{"per user, empty version", HKEY_CURRENT_USER, 0, L"", missing},
           Case{"per user, older than the program needs", HKEY_CURRENT_USER, 0, L"120.0.2210.91", too_old},
           Case{"per machine, older, 64-bit view", HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY, L"131.0.2903.9", too_old},
           Case{"per user", HKEY_CURRENT_USER, 0, L"131.0.2903.112", nullptr},
           Case{"per machine, 32-bit view", HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY, L"131.0.2903.40", nullptr},
           Case{"per machine, 64-bit view", HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY, L"132.0.2957.55", nullptr},
       }) {
    SCOPED_TRACE(c.name);
    const std::wstring key = (c.root == HKEY_CURRENT_USER ? L"Software\\" : L"SOFTWARE\\") + client;
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE})
      for (REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY}) RegDeleteKeyExW(root, key.c_str(), view, 0);
    if (c.version != nullptr) {
      HKEY created = nullptr;
      ASSERT_EQ(RegCreateKeyExW(c.root, key.c_str(), 0, nullptr, 0, KEY_WRITE | c.view, nullptr, &created, nullptr),
                ERROR_SUCCESS);
      RegSetValueExW(created, L"pv", 0, REG_SZ, reinterpret_cast<const BYTE*>(c.version),
                     static_cast<DWORD>((wcslen(c.version) + 1) * sizeof(wchar_t)));
      RegCloseKey(created);
    }

    Process setup = start(kBuild / "Tovra_0.1.0_x64-setup.exe", {});
    ASSERT_NE(setup.handle, nullptr);
    std::string shown;
    // The message, or else the first page.
    ASSERT_TRUE(wait_for([&] {
      shown = window_texts(setup);
      return shown.find("WebView2") != std::string::npos || shown.find("Bienvenido") != std::string::npos;
    })) << shown;
    if (c.message != nullptr) {
      EXPECT_NE(shown.find(c.message), std::string::npos) << shown;
      EXPECT_NE(shown.find("https://developer.microsoft.com/microsoft-edge/webview2/"), std::string::npos) << shown;
      EXPECT_NE(shown.find("¿Desea instalar Tovra de todos modos?"), std::string::npos) << shown;
      EXPECT_EQ(shown.find("Bienvenido"), std::string::npos) << shown;
      // No: the installer ends without installing.
      HWND box = nullptr;
      for (HWND w = nullptr; (w = FindWindowExW(nullptr, w, L"#32770", nullptr)) != nullptr;) {
        DWORD owner = 0;
        GetWindowThreadProcessId(w, &owner);
        if (owner == GetProcessId(setup.handle)) box = w;
      }
      ASSERT_NE(box, nullptr);
      PostMessageW(box, WM_COMMAND, IDNO, 0);
      EXPECT_NE(setup.wait(), -1);
      EXPECT_FALSE(fs::exists(at.dir));
    } else {
      EXPECT_EQ(shown.find("WebView2"), std::string::npos) << shown;
    }
    for (REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY}) RegDeleteKeyExW(c.root, key.c_str(), view, 0);
  }
}

#ifdef TOVRA_FAKE_ENGINE_SETUP
// The desktop sign-in's round trip through what the installer registered:
// the program (on the fake WebView2 engine) opens the sign-in page in the
// "browser", a recording program registered for http; the link that the
// browser would open at the end reaches the installed program through the
// tovra link's command, and the running instance opens the session address.
TEST_F(InstallerTest, SignInLinkReachesTheRunningInstanceThroughTheRegisteredLink) {
  install(TOVRA_FAKE_ENGINE_SETUP);
  const fs::path work = fs::temp_directory_path() / "tovra-installed-fake-engine";
  std::error_code ignored;
  fs::remove_all(work, ignored);
  fs::create_directories(work / "control");
  const fs::path engine_log = work / "engine.log";
  const fs::path browser_log = work / "browser.log";
  SetEnvironmentVariableW(L"TOVRA_FAKE_WEBVIEW2_LOG", engine_log.wstring().c_str());
  SetEnvironmentVariableW(L"TOVRA_FAKE_WEBVIEW2_CONTROL", (work / "control").wstring().c_str());

  set_registry_string(HKEY_CURRENT_USER, std::wstring(kHttpKey) + L"\\shell\\open\\command",
                      L"\"" + (kBuild / "tovra-url-recorder.exe").wstring() + L"\" \"" + browser_log.wstring() +
                          L"\" \"%1\"");
  ClassesMirror tovra_link(L"tovra");
  ClassesMirror browser(L"http");

  Process opener = run_start({utf8(at.shortcut.wstring())}, false);
  ASSERT_NE(opener.handle, nullptr);
  EXPECT_EQ(opener.wait(), 0);
  ASSERT_TRUE(wait_for([&] { return FindWindowW(L"TovraWindow", L"Tovra") != nullptr; })) << read_file(engine_log);
  Process first = process_of(FindWindowW(L"TovraWindow", L"Tovra"));
  ASSERT_NE(first.handle, nullptr);
  EXPECT_EQ(process_path(first), at.program);
  std::string content;  // the engine's name of the content view
  ASSERT_TRUE(wait_for([&] {
    return !(content = shell::wv2::fake::view_first_sent_to(lines_of(engine_log), shell::wv2::fake::kConnectionPage))
                .empty();
  })) << read_file(engine_log);

  // The web app sends the content view to the sign-in host.
  write_file_at_once(work / "control" / "1.cmd",
                     "navigate-start " + content + " https://accounts.google.com/o/oauth2/v2/auth?client_id=x\n");
  const std::string sign_in_page = std::string(TOVRA_TEST_URL) + "/desktop/login?challenge=";
  ASSERT_TRUE(wait_for([&] { return line_after(browser_log, sign_in_page).has_value(); }))
      << "browser:\n" << read_file(browser_log) << "engine:\n" << read_file(engine_log);
  const std::string challenge = *line_after(browser_log, sign_in_page);
  EXPECT_EQ(challenge.size(), 43u) << challenge;

  // The browser opens the link at the end of the sign-in: a second launch
  // that hands it over and ends with status 0.
  Process later = run_start({"tovra://auth?code=4/0Ab-c_d"}, true);
  ASSERT_NE(later.handle, nullptr);
  EXPECT_EQ(later.wait(), 0);
  // The program's navigation: a plain one or one with request headers.
  const std::string session = std::string(TOVRA_TEST_URL) + "/api/desktop/session?code=4%2F0Ab-c_d&verifier=";
  auto session_verifier = [&]() -> std::optional<std::string> {
    for (const char* call : {"\tNavigate\t", "\tNavigateWithWebResourceRequest\t"})
      if (auto rest = line_after(engine_log, content + call + session)) return rest->substr(0, rest->find('\t'));
    return std::nullopt;
  };
  ASSERT_TRUE(wait_for([&] { return session_verifier().has_value(); })) << read_file(engine_log);
  const std::string verifier = *session_verifier();
  EXPECT_EQ(verifier.size(), 43u) << verifier;
  EXPECT_EQ(sha256_base64url(verifier), challenge);
  // One window all along.
  EXPECT_EQ(FindWindowExW(nullptr, FindWindowW(L"TovraWindow", L"Tovra"), L"TovraWindow", nullptr), nullptr);

  close_then_uninstall(first);
}
#else
TEST_F(InstallerTest, SignInLinkReachesTheRunningInstanceThroughTheRegisteredLink) {
  GTEST_SKIP() << "built without the WebView2 SDK: no program on the fake engine to install";
}
#endif

}  // namespace
}  // namespace tovra::installer_test

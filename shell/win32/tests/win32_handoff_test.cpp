// What a later launch hands over, and to whom: only to a receiving window
// whose process runs as the launch's own user, and only as much as a
// launch can carry.
#include <gtest/gtest.h>
#include <windows.h>

#include <sddl.h>

#include <memory>
#include <string>
#include <vector>

#include "probe_test.h"
#include "win32.process_user.h"
#include "win32.single_instance.h"
#include "win32.text.h"

namespace tovra::shell::win32 {
namespace {

using namespace harness;

bool token_readable(HANDLE process) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(process, TOKEN_QUERY, &token)) return false;
  CloseHandle(token);
  return true;
}

struct LocalSid {
  void operator()(PSID sid) const { LocalFree(sid); }
};
using Sid = std::unique_ptr<void, LocalSid>;

Sid sid_from(const std::wstring& text) {
  PSID sid = nullptr;
  if (!ConvertStringSidToSidW(text.c_str(), &sid)) return nullptr;
  return Sid(sid);
}

// A process is taken for a user only when its token names exactly that user:
// not a neighbour of the same machine (the next relative id), not the system.
TEST(ProcessUser, OnlyTheUserInTheTokenMatches) {
  const std::wstring own = user_sid();
  ASSERT_EQ(own.rfind(L"S-1-5-", 0), 0u) << utf8(own);
  Sid neighbour = sid_from(own);
  ASSERT_NE(neighbour, nullptr);
  DWORD* last = GetSidSubAuthority(neighbour.get(), *GetSidSubAuthorityCount(neighbour.get()) - 1);
  *last += 1;
  const struct {
    const char* name;
    Sid sid;
    bool matches;
  } cases[] = {
      {"this user", sid_from(own), true},
      {"the next user", std::move(neighbour), false},
      {"the system", sid_from(L"S-1-5-18"), false},
      {"everyone", sid_from(L"S-1-1-0"), false},
  };
  for (const auto& c : cases) {
    ASSERT_NE(c.sid, nullptr) << c.name;
    EXPECT_EQ(runs_as(GetCurrentProcessId(), c.sid.get()), c.matches) << c.name;
  }
  EXPECT_FALSE(runs_as(GetCurrentProcessId(), nullptr));
  EXPECT_TRUE(runs_as_this_user(GetCurrentProcessId()));
}

class HandoffTest : public ProbeTest {};

// A window of the receiver's class and name in a process the launch cannot
// tell to be its user's (here a probe that denies every other process
// access to its token; Wine has one user for every process): the sign-in
// link is not handed to it; the launch runs on its own.
TEST_F(HandoffTest, OnlyAWindowOfThisUserIsHandedTheLaunch) {
  const fs::path stranger_log = testing::make_temp_dir("win32-stranger-") / "probe.log";
  testing::set_env("TOVRA_PROBE_LOG", stranger_log.string());
  testing::set_env("TOVRA_PROBE_HIDE_USER", "1");
  Process stranger = launch({});
  testing::set_env("TOVRA_PROBE_HIDE_USER", "0");
  testing::set_env("TOVRA_PROBE_LOG", log_.string());
  ASSERT_NE(stranger.handle, nullptr);
  ASSERT_TRUE(wait_for([&] { return !lines_of(stranger_log).empty(); })) << "the stranger did not start";
  ASSERT_EQ(lines_of(stranger_log).front().rfind("ready ", 0), 0u) << read_file(stranger_log);
  {
    HANDLE opened = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, GetProcessId(stranger.handle));
    ASSERT_NE(opened, nullptr);
    ASSERT_FALSE(token_readable(opened)) << "the stranger's user can be read here";
    CloseHandle(opened);
    EXPECT_FALSE(runs_as_this_user(GetProcessId(stranger.handle)));
  }

  fs::remove(log_);
  const std::string link = "tovra://auth?code=secreto";
  Process later = launch({link});
  ASSERT_NE(later.handle, nullptr);
  // It runs on its own, with its own window.
  ASSERT_TRUE(wait_for([] { return logged("ready ").has_value(); })) << read_file(log_);
  EXPECT_FALSE(has_line(stranger_log, "launch\t" + utf8(probe_.wstring()) + "\t" + link)) << read_file(stranger_log);
  EXPECT_EQ(WaitForSingleObject(later.handle, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "the launch ended";

  // A launch after it passes the stranger by and reaches it.
  hand_over({"--command", "close"});
  EXPECT_EQ(later.wait(), 0);
  EXPECT_EQ(lines_of(stranger_log).size(), 1u) << read_file(stranger_log);
  fs::remove(roaming_ / "com.tovra.desktop" / ".window-state.json");
}

// A hand-off is the argument list and working directory of a launch, which
// the system bounds; the receiver refuses anything larger.
TEST_F(HandoffTest, TheReceiverTakesNoMoreThanALaunchCanCarry) {
  fs::remove(log_);
  Process first = launch({});
  ASSERT_NE(first.handle, nullptr);
  ASSERT_TRUE(wait_for([] { return logged("ready ").has_value(); })) << read_file(log_);
  HWND receiver = FindWindowExW(HWND_MESSAGE, nullptr, kReceiverClass, instance_name("com.tovra.desktop").c_str());
  ASSERT_NE(receiver, nullptr);

  auto send = [&](const std::string& argument) {
    std::string data = std::string("C:\\") + '\0' + "probe.exe" + '\0' + argument + '\0';
    COPYDATASTRUCT copy{kHandoffTag, static_cast<DWORD>(data.size()), data.data()};
    DWORD_PTR answer = 0;
    SendMessageTimeoutW(receiver, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy), SMTO_ABORTIFHUNG, 10000, &answer);
    return answer == TRUE;
  };
  // The longest command line the system makes, in three-byte characters.
  const std::string longest(32000 * 3, 'x');
  EXPECT_TRUE(send(longest));
  EXPECT_TRUE(wait_for([&] { return has_line(log_, "launch\tprobe.exe\t" + longest); }));
  EXPECT_FALSE(send(std::string(1 << 20, 'y')));
  // The launch after it still arrives, and nothing of the refused one.
  hand_over({"--command", "close"});
  EXPECT_EQ(first.wait(), 0);
  for (const auto& line : lines_of(log_)) EXPECT_EQ(line.find("yyyy"), std::string::npos);
  fs::remove(roaming_ / "com.tovra.desktop" / ".window-state.json");
}

}  // namespace
}  // namespace tovra::shell::win32

// A process's user comes from its access token (TokenUser). Another process's
// token is read with the least access there is (PROCESS_QUERY_LIMITED_INFORMATION,
// TOKEN_QUERY), which a process of the same account grants even when it runs
// elevated.
#include "win32.process_user.h"

#include <sddl.h>

#include <vector>

namespace tovra::shell::win32 {
namespace {

// The TOKEN_USER of a process's token; empty when it cannot be read.
std::vector<unsigned char> token_user(HANDLE process) {
  std::vector<unsigned char> buffer;
  HANDLE token = nullptr;
  if (!OpenProcessToken(process, TOKEN_QUERY, &token)) return buffer;
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  buffer.resize(size);
  if (size == 0 || !GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) buffer.clear();
  CloseHandle(token);
  return buffer;
}

PSID sid_of(std::vector<unsigned char>& user) {
  return user.empty() ? nullptr : reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;
}

}  // namespace

std::wstring user_sid() {
  std::vector<unsigned char> user = token_user(GetCurrentProcess());
  wchar_t* text = nullptr;
  if (sid_of(user) == nullptr || !ConvertSidToStringSidW(sid_of(user), &text)) return L"unknown-user";
  std::wstring sid = text;
  LocalFree(text);
  return sid;
}

bool runs_as(DWORD pid, PSID user) {
  if (user == nullptr) return false;
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (process == nullptr) return false;
  std::vector<unsigned char> theirs = token_user(process);
  CloseHandle(process);
  return sid_of(theirs) != nullptr && EqualSid(sid_of(theirs), user);
}

bool runs_as_this_user(DWORD pid) {
  std::vector<unsigned char> own = token_user(GetCurrentProcess());
  return runs_as(pid, sid_of(own));
}

}  // namespace tovra::shell::win32

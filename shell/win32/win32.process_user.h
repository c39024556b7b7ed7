// Who a process runs as: the user in its access token.
#pragma once

#include <windows.h>

#include <string>

namespace tovra::shell::win32 {

// This process's user as a SID string ("S-1-5-21-..."), "unknown-user" when
// its token cannot be read.
std::wstring user_sid();

// True only when the token of process `pid` can be read and names `user`.
// A process of another user is often out of reach altogether (no access to
// it or to its token): false then as well.
bool runs_as(DWORD pid, PSID user);

// runs_as(pid, this process's user); false when that cannot be read either.
bool runs_as_this_user(DWORD pid);

}  // namespace tovra::shell::win32

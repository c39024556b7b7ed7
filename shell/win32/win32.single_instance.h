// The name under which the running instance is found: the identifier, the
// user's SID and the session, for the mutex ("Local\\" + name) and the
// receiving window.
#pragma once

#include <string>

namespace tovra::shell::win32 {

std::wstring instance_name(const std::string& identifier);

}  // namespace tovra::shell::win32

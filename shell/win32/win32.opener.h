// The opener's seam: the system launch of an address, which a test replaces
// to see when and with what the opener launches.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "tovra/shell/services.h"

namespace tovra::shell::win32 {

// Launches a serialized address with the system's default handler for its scheme.
using Launch = std::function<Status(const std::string& address)>;

std::unique_ptr<Opener> make_opener(Launch launch);

}  // namespace tovra::shell::win32

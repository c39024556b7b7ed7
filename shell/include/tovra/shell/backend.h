// The entry into the backend: builds the application from the builder's parts
// and runs the event loop on the calling thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tovra/shell/app.h"

namespace tovra::shell {

struct Icon {
  std::vector<std::uint8_t> rgba;  // red, green, blue, alpha
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct AppIdentity {
  std::string product_name;
  std::string identifier;  // reverse-DNS; names per-user folders and the instance guard
  std::optional<Icon> default_icon;
};

// Initializes the services in order, runs the setup step at the start of the
// event loop and exits the process with status 0 when the loop ends. Returns
// only when building the application fails.
Error build_and_run(AppBuilder builder, const AppIdentity& identity, const LaunchContext& launch);

}  // namespace tovra::shell

// Services whose inside depends on the desktop (single-instance guard, opener)
// and the deep-link intake that the guard forwards handed-over arguments to.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tovra/shell/app.h"

namespace tovra::shell {

// Receives the arguments of later launches, in the running instance.
class DeepLinkIntake : public Service {
 public:
  virtual void accept_arguments(const std::vector<std::string>& arguments) = 0;
};

// Hands an address to the desktop's default handler for its scheme.
class Opener : public Service {
 public:
  virtual Status open(std::string_view address) = 0;
};

using HandoffCallback = std::function<void(App&, const LaunchContext&)>;

// Implemented by each backend.
std::unique_ptr<Service> make_single_instance_guard(HandoffCallback on_handoff);
std::unique_ptr<Opener> make_opener();

}  // namespace tovra::shell

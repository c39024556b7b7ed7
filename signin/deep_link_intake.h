// Recognises a link of the program's own scheme in a launch's arguments and
// hands it, synchronously, to the subscribers of the deep-link event.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tovra/shell/services.h"
#include "tovra/url/url.h"

namespace tovra::signin {

// The acceptance rule: exactly one argument after the program's name, an
// absolute URL whose parsed scheme is one of `schemes`.
std::optional<url::Url> accepted_link(const std::vector<std::string>& arguments,
                                      const std::vector<std::string>& schemes);

class DeepLinkService : public shell::DeepLinkIntake {
 public:
  using Subscriber = std::function<void(const std::vector<url::Url>&)>;

  explicit DeepLinkService(std::vector<std::string> schemes) : schemes_(std::move(schemes)) {}

  // Examines the process's own launch arguments; no subscriber exists yet at
  // this point, so a link that starts the first instance has no effect.
  Status initialize(shell::App& app, const shell::LaunchContext& launch) override;
  void accept_arguments(const std::vector<std::string>& arguments) override;
  void subscribe(Subscriber subscriber);

 private:
  std::vector<std::string> schemes_;
  std::vector<Subscriber> subscribers_;
};

std::unique_ptr<DeepLinkService> make_deep_link_service(std::vector<std::string> schemes);

}  // namespace tovra::signin

// The deep-link intake.
#include "signin/deep_link_intake.h"

#include <algorithm>

namespace tovra::signin {

std::optional<url::Url> accepted_link(const std::vector<std::string>& arguments,
                                      const std::vector<std::string>& schemes) {
  // A link among several arguments is not looked at.
  if (arguments.size() != 2) return std::nullopt;
  auto link = url::Url::parse(arguments[1]);
  if (!link) return std::nullopt;
  // The parser has lower-cased the scheme, so "TOVRA://" counts too.
  if (std::find(schemes.begin(), schemes.end(), link->scheme()) == schemes.end()) return std::nullopt;
  return std::move(*link);
}

Status DeepLinkService::initialize(shell::App& /*app*/, const shell::LaunchContext& launch) {
  accept_arguments(launch.arguments);
  return {};
}

void DeepLinkService::accept_arguments(const std::vector<std::string>& arguments) {
  auto link = accepted_link(arguments, schemes_);
  if (!link) return;
  const std::vector<url::Url> links{std::move(*link)};
  for (const auto& subscriber : subscribers_) subscriber(links);
}

void DeepLinkService::subscribe(Subscriber subscriber) { subscribers_.push_back(std::move(subscriber)); }

std::unique_ptr<DeepLinkService> make_deep_link_service(std::vector<std::string> schemes) {
  return std::make_unique<DeepLinkService>(std::move(schemes));
}

}  // namespace tovra::signin

// The values the program knows about itself before it runs.
#include "config/app_config.h"

namespace tovra::config {
namespace {

constexpr const char* kProductName = "Tovra";
constexpr const char* kIdentifier = "com.tovra.desktop";
constexpr const char* kVersion = "0.1.0";
constexpr const char* kDescription = "Tovra desktop app";
constexpr const char* kPackageName = "tovra-desktop";
constexpr const char* kDeepLinkScheme = "tovra";

}  // namespace

Result<AppConfig> make_app_config() {
  auto version = parse_semver(kVersion);
  if (!version) return fail("the version " + std::string(kVersion) + " is not a semantic version: " + version.error());
  AppConfig config;
  config.product_name = kProductName;
  config.identifier = kIdentifier;
  config.package = {kProductName, std::move(*version), "", kDescription, kPackageName};
  config.deep_link_schemes = {kDeepLinkScheme};
  return config;
}

}  // namespace tovra::config

// The program's configuration record: its identity, package record and the
// settings of the services that startup registers. Built once at startup,
// read-only afterwards.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "config/semver.h"
#include "tovra/result.h"

namespace tovra::config {

struct PackageInfo {
  std::string name;
  SemVer version;
  std::string authors;
  std::string description;
  std::string package_name;
};

struct AppConfig {
  std::string product_name;
  std::string identifier;  // reverse-DNS; names per-user folders and the instance guard
  PackageInfo package;
  // The development server's address; absent in shipped builds.
  std::optional<std::string> dev_server_url;
  // The custom URL schemes whose links the deep-link intake accepts, compared byte for byte.
  std::vector<std::string> deep_link_schemes;
};

// The shipped record. Fails only when the compiled-in version text is not a
// semantic version.
Result<AppConfig> make_app_config();

}  // namespace tovra::config

// libFuzzer target: any bytes parse to an address or a failure, an address
// reads back to itself, and its components put together give its href. The
// first line of the input, when there is one, is also tried as a base for the rest.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tovra/url/url.h"

namespace {

using tovra::url::Url;

void check(const Url& url) {
  const auto again = Url::parse(url.href());
  if (!again.ok() || again->href() != url.href()) {
    std::fprintf(stderr, "unstable: %s -> %s\n", url.href().c_str(),
                 again.ok() ? again->href().c_str() : again.error().c_str());
    std::abort();
  }
  std::string joined = std::string(url.scheme()) + ":";
  if (const auto host = url.host()) {
    joined += "//";
    if (!url.username().empty() || !url.password().empty()) {
      joined += std::string(url.username());
      if (!url.password().empty()) joined += ":" + std::string(url.password());
      joined += "@";
    }
    joined += std::string(*host);
    if (url.port()) joined += ":" + std::to_string(*url.port());
  } else if (!url.has_opaque_path() && url.path().substr(0, 2) == "//") {
    joined += "/.";
  }
  joined += std::string(url.path());
  if (url.query()) joined += "?" + std::string(*url.query());
  if (url.fragment()) joined += "#" + std::string(*url.fragment());
  if (joined != url.href()) {
    std::fprintf(stderr, "components %s do not make %s\n", joined.c_str(), url.href().c_str());
    std::abort();
  }
  const auto origin = url.origin();
  if (origin.is_opaque() == (origin == origin)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  if (auto url = Url::parse(input)) {
    check(*url);
    Url copy = *url;
    copy.append_query_pair(input.substr(0, 8), input.substr(size / 2));
    check(copy);
  }

  const std::size_t newline = input.find('\n');
  if (newline != std::string_view::npos) {
    if (auto base = Url::parse(input.substr(0, newline))) {
      if (auto url = base->resolve(input.substr(newline + 1))) check(*url);
    }
  }

  for (const auto& [name, value] : tovra::url::parse_form_urlencoded(input)) {
    (void)tovra::url::form_urlencode(name);
    (void)tovra::url::domain_to_ascii(value);
  }
  return 0;
}

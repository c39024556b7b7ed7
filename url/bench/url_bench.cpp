// Address parsing throughput: parse (against the base, when the case has one)
// and serialize every WPT input, compared with Node's `new URL` on the same
// inputs in the same run. Prints figures; it asserts nothing.
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../tests/wpt_data.h"
#include "tovra/url/url.h"

namespace {

using tovra::url::Url;

struct Case {
  std::string input;
  std::optional<std::string> base;
};

std::size_t round(const std::vector<Case>& cases) {
  std::size_t bytes = 0;
  for (const Case& c : cases) {
    if (c.base) {
      const auto base = Url::parse(*c.base);
      const auto url = Url::parse(c.input, base.ok() ? &*base : nullptr);
      bytes += url.ok() ? url->href().size() : 1;
    } else {
      const auto url = Url::parse(c.input);
      bytes += url.ok() ? url->href().size() : 1;
    }
  }
  return bytes;
}

double node_urls_per_second(const std::string& data_file, double seconds) {
  const std::string command = std::string(TOVRA_NODE) + " " + TOVRA_NODE_BENCH_SCRIPT + " " +
                              data_file + " " + std::to_string(seconds);
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return 0;
  char line[512] = {};
  if (std::fgets(line, sizeof line, pipe.get()) == nullptr) return 0;
  const std::string text(line);
  const std::size_t at = text.find(':');
  return at == std::string::npos ? 0 : std::stod(text.substr(at + 1));
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::stod(argv[1]) : 2.0;
  const auto dir = tovra::url::testing::wpt_dir();
  if (!dir) return 1;
  std::vector<Case> cases;
  for (const auto& c : tovra::url::testing::read_wpt_cases("urltestdata.json")) {
    cases.push_back({c["input"], c["base"].is_string() ? std::optional<std::string>(c["base"])
                                                       : std::nullopt});
  }

  for (int i = 0; i < 50; ++i) (void)round(cases);
  std::size_t urls = 0, sink = 0;
  const auto start = std::chrono::steady_clock::now();
  double elapsed = 0;
  while (elapsed < seconds) {
    sink += round(cases);
    urls += cases.size();
    elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  const double ours = static_cast<double>(urls) / elapsed;
  const double node = node_urls_per_second(*dir + "/urltestdata.json", seconds);

  std::printf("WPT URL inputs: %zu (parsed against their base when they have one; href read)\n",
              cases.size());
  std::printf("tovra::url    %12.0f URLs/s\n", ours);
  if (node > 0) {
    std::printf("node new URL  %12.0f URLs/s\n", node);
    std::printf("ratio         %12.2f x node\n", ours / node);
  } else {
    std::printf("node new URL  not measured (node failed)\n");
  }
  return sink == 0 ? 1 : 0;
}

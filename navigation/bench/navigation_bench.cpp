// What the content view's navigation hook costs per navigation: the decision
// alone on parsed addresses, and the hook's whole path for a page that stays
// (the engine's address text parsed, the web URL parsed anew, the decision).
// Run: build/release/navigation/navigation_bench [Google Benchmark flags]
#include <benchmark/benchmark.h>

#include <optional>
#include <string>

#include "config/web_url.h"
#include "navigation/navigation_policy.h"

namespace {

using tovra::navigation::decide_navigation;
using tovra::navigation::NavigationDecision;
using tovra::url::Url;

struct Case {
  const char* name;
  const char* address;
  NavigationDecision expected;
};

// One address per rule, in the order the rules are tried.
const Case kCases[] = {
    {"local_page", "tovra-app://tovra.localhost/index.html?volver=x", NavigationDecision::stay},
    {"web_app_page", "https://tovra.app/vorn/ajustes?tab=perfil#avisos", NavigationDecision::stay},
    {"sign_in_host", "https://accounts.google.com/o/oauth2/v2/auth?client_id=1", NavigationDecision::start_sign_in},
    {"other_site", "https://ejemplo.org/articulo/42", NavigationDecision::open_in_browser},
};

const Url& web_app() {
  static const Url url = *Url::parse("https://tovra.app");
  return url;
}

void decide(benchmark::State& state, const Case& c) {
  const Url target = *Url::parse(c.address);
  const std::optional<Url> no_dev_server;
  NavigationDecision decision{};
  for (auto _ : state) {
    decision = decide_navigation(target, web_app(), no_dev_server);
    benchmark::DoNotOptimize(decision);
  }
  if (decision != c.expected) state.SkipWithError("unexpected decision");
}

// The compiled-in web URL's own page, as the engine reports it.
void hook_path(benchmark::State& state) {
  const std::string address = tovra::web_url().href() + "vorn/ajustes?tab=perfil#avisos";
  const std::optional<Url> no_dev_server;
  bool stays = false;
  for (auto _ : state) {
    auto target = Url::parse(address);
    stays = target && decide_navigation(*target, tovra::web_url(), no_dev_server) == NavigationDecision::stay;
    benchmark::DoNotOptimize(stays);
  }
  if (!stays) state.SkipWithError("the web app's page did not stay");
}

}  // namespace

int main(int argc, char** argv) {
  for (const Case& c : kCases) benchmark::RegisterBenchmark((std::string("Decide/") + c.name).c_str(), decide, c);
  benchmark::RegisterBenchmark("HookPath/web_app_page", hook_path);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

// What a local page request costs, page by page: Get (the decompression,
// which every request pays) and the whole answer to a request address.
// Run: build/release/config/page_store_bench [Google Benchmark flags]
#include <benchmark/benchmark.h>

#include <string>

#include "config/page_store.h"

namespace {

using tovra::config::embedded_page_table;
using tovra::config::embedded_pages;

void get_page(benchmark::State& state, std::string key, std::size_t stored) {
  const auto& store = embedded_pages();
  std::size_t served = 0;
  for (auto _ : state) {
    auto body = store.get(key);
    benchmark::DoNotOptimize(body);
    served = body ? body->size() : 0;
  }
  if (served == 0) state.SkipWithError("the page did not decode");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * served));
  state.counters["stored_bytes"] = static_cast<double>(stored);
  state.counters["served_bytes"] = static_cast<double>(served);
}

void serve_page(benchmark::State& state, std::string address) {
  const auto& store = embedded_pages();
  int status = 0;
  for (auto _ : state) {
    auto response = store.serve(address);
    benchmark::DoNotOptimize(response);
    status = response.status;
  }
  if (status != 200) state.SkipWithError(("status " + std::to_string(status)).c_str());
}

}  // namespace

int main(int argc, char** argv) {
  for (const auto& entry : embedded_page_table()) {
    const std::string key(entry.key);
    const std::string name = key.starts_with('/') ? key.substr(1) : key;
    benchmark::RegisterBenchmark(("Get/" + name).c_str(), get_page, key, entry.size);
    benchmark::RegisterBenchmark(("Serve/" + name).c_str(), serve_page,
                                 tovra::shell::local_page_address(key));
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

// What a local page request costs: the page table's sizes and the time to
// serve each page (decompression included, as on every request).
// Run: build/release/config/page_store_bench [SECONDS]
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "config/page_store.h"

int main(int argc, char** argv) {
  using Clock = std::chrono::steady_clock;
  const double seconds = argc > 1 ? std::atof(argv[1]) : 1.0;
  const auto& store = tovra::config::embedded_pages();

  std::size_t stored = 0, plain = 0;
  for (const auto& entry : tovra::config::embedded_page_table()) {
    const auto body = store.get(entry.key);
    const std::size_t size = body ? body->size() : 0;
    std::printf("%-20.*s %7zu bytes stored, %7zu bytes served\n", static_cast<int>(entry.key.size()),
                entry.key.data(), entry.size, size);
    stored += entry.size;
    plain += size;
  }
  std::printf("%-20s %7zu bytes stored, %7zu bytes served\n", "total", stored, plain);

  for (const auto& entry : tovra::config::embedded_page_table()) {
    const std::string address = tovra::shell::local_page_address(std::string(entry.key));
    std::size_t requests = 0, bytes = 0;
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
      bytes += store.serve(address).body.size();
      ++requests;
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("serve %-20s %9.1f us per request (%zu requests, %zu bytes)\n", address.c_str() + address.find("//") + 2,
                elapsed / static_cast<double>(requests) * 1e6, requests, bytes);
  }
  return 0;
}

// What saving the window state costs at exit: the JSON text alone, and the
// whole save (temporary file, flush to disk, rename) into a fresh folder.
// Run: build/release/window/window_state_bench [Google Benchmark flags]
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "window/window_state_file.h"

namespace {

using tovra::window::WindowRecord;
using tovra::window::WindowStateMap;

// The program's one window, and a map with several for comparison.
WindowStateMap windows(int count) {
  WindowStateMap map;
  for (int i = 0; i < count; ++i) {
    WindowRecord record;
    record.width = 1440 + i;
    record.height = 900;
    record.x = 240 + i;
    record.y = 90;
    record.prev_x = 200;
    record.prev_y = 80;
    record.maximized = i % 2 == 1;
    record.decorated = false;
    map.emplace(i == 0 ? std::string("main") : "window-" + std::to_string(i), record);
  }
  return map;
}

void serialize(benchmark::State& state) {
  const WindowStateMap map = windows(static_cast<int>(state.range(0)));
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string text = tovra::window::serialize_window_state(map);
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

// Each save replaces the file of the previous one, as at every exit.
void save(benchmark::State& state) {
  const WindowStateMap map = windows(static_cast<int>(state.range(0)));
  std::string pattern = (std::filesystem::temp_directory_path() / "tovra-state-bench-XXXXXX").string();
  if (!mkdtemp(pattern.data())) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::filesystem::path folder = pattern;
  const std::filesystem::path file = folder / "tovra" / ".window-state.json";
  for (auto _ : state) {
    if (auto saved = tovra::window::save_window_state(file, map); !saved) {
      state.SkipWithError(saved.error().c_str());
      break;
    }
  }
  if (tovra::window::load_window_state(file) != map) state.SkipWithError("the saved file does not read back");
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

}  // namespace

BENCHMARK(serialize)->Arg(1)->Arg(8);
BENCHMARK(save)->Arg(1)->Arg(8)->UseRealTime();

BENCHMARK_MAIN();

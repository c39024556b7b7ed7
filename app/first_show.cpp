// Runs after the window-state service has restored the saved geometry, so a
// size saved on a larger monitor is caught here.
#include "app/first_show.h"

namespace tovra {

void fit_to_monitor(shell::Window& window) {
  bool was_maximized = false;
  if (auto maximized = window.is_maximized(); maximized && *maximized) {
    // The normal size decides whether the window fits, so look at it unmaximized.
    was_maximized = window.unmaximize().ok();
  }
  auto monitor = window.current_monitor();
  auto size = window.inner_size();
  if (!monitor || !*monitor || !size) return;

  const shell::PhysicalSize work = (*monitor)->work_area.size;
  if (size->width <= work.width && size->height <= work.height) {
    if (was_maximized) (void)window.maximize();
    return;
  }
  const auto nine_tenths = [](std::uint32_t n) {
    return static_cast<std::uint32_t>(std::uint64_t{n} * 9 / 10);
  };
  (void)window.set_size({nine_tenths(work.width), nine_tenths(work.height)});
  (void)window.center();
  (void)window.maximize();
}

}  // namespace tovra

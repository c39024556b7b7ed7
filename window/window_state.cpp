// Restore, tracking and save of the window-state service.
#include "window/window_state.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace tovra::window {

namespace {

bool corner_on_monitor(const shell::Monitor& monitor, std::int64_t x, std::int64_t y) {
  const auto& area = monitor.area;
  return x >= area.position.x && y >= area.position.y &&
         x < area.position.x + std::int64_t{area.size.width} &&
         y < area.position.y + std::int64_t{area.size.height};
}

// True when at least one corner of the saved rectangle lies on a monitor that
// is attached now; otherwise the window keeps the place the shell gave it.
bool on_some_monitor(const WindowRecord& r, const std::vector<shell::Monitor>& monitors) {
  const std::int64_t left = r.x, top = r.y;
  const std::int64_t right = left + r.width, bottom = top + r.height;
  for (const auto& monitor : monitors)
    for (auto [cx, cy] : {std::pair{left, top}, {right, top}, {left, bottom}, {right, bottom}})
      if (corner_on_monitor(monitor, cx, cy)) return true;
  return false;
}

// Applies a saved record in its fixed order; the first failing call ends it
// and what was applied stays.
Status apply(shell::Window& window, const WindowRecord& r, unsigned flags) {
  if (flags & kStatePosition) {
    auto monitors = window.available_monitors();
    if (!monitors) return fail(monitors.error());
    if (on_some_monitor(r, *monitors)) {
      // A maximized window's own position is the maximized one; the normal
      // window belongs where it was before the maximize.
      shell::PhysicalPosition target =
          r.maximized ? shell::PhysicalPosition{r.prev_x, r.prev_y} : shell::PhysicalPosition{r.x, r.y};
      if (auto s = window.set_position(target); !s) return s;
    }
  }
  if (flags & kStateSize)
    if (auto s = window.set_size({r.width, r.height}); !s) return s;
  if ((flags & kStateMaximized) && r.maximized)
    if (auto s = window.maximize(); !s) return s;
  if (flags & kStateFullscreen)
    if (auto s = window.set_fullscreen(r.fullscreen); !s) return s;
  if ((flags & kStateVisible) && r.visible) {
    if (auto s = window.show(); !s) return s;
    if (auto s = window.set_focus(); !s) return s;
  }
  return {};
}

// A record of the window as it is now, for a window that has none yet.
Result<WindowRecord> record_of(shell::Window& window, unsigned flags) {
  WindowRecord r;
  if (flags & kStateSize) {
    auto size = window.inner_size();
    if (!size) return fail(size.error());
    r.width = size->width;
    r.height = size->height;
  }
  if (flags & kStatePosition) {
    // A desktop that places windows itself does not say where: the record
    // then keeps no place, and the rest is still worth keeping.
    if (auto position = window.outer_position()) {
      r.x = position->x;
      r.y = position->y;
    }
  }
  if (flags & kStateMaximized) {
    auto maximized = window.is_maximized();
    if (!maximized) return fail(maximized.error());
    r.maximized = *maximized;
  }
  if (flags & kStateVisible) {
    auto visible = window.is_visible();
    if (!visible) return fail(visible.error());
    r.visible = *visible;
  }
  if (flags & kStateFullscreen) {
    auto fullscreen = window.is_fullscreen();
    if (!fullscreen) return fail(fullscreen.error());
    r.fullscreen = *fullscreen;
  }
  return r;
}

}  // namespace

WindowStateService::WindowStateService(DirectoryResolver directory, std::string file_name,
                                       unsigned flags)
    : directory_(std::move(directory)), file_name_(std::move(file_name)), flags_(flags) {}

Status WindowStateService::initialize(shell::App& /*app*/, const shell::LaunchContext& /*launch*/) {
  // A missing or malformed file is an empty map, without a message.
  WindowStateMap loaded;
  if (auto directory = directory_()) loaded = load_window_state(*directory / file_name_);
  // A frame that is not in the flags is never touched: its field must be
  // present in the file, but what it says is not read back, so a hand-edited
  // value neither survives the save nor makes a default record count.
  if (!(flags_ & kStateDecorations))
    for (auto& [label, record] : loaded) record.decorated = WindowRecord{}.decorated;
  std::lock_guard lock(records_lock_);
  records_ = std::move(loaded);
  return {};
}

WindowStateMap WindowStateService::records() const {
  std::lock_guard lock(records_lock_);
  return records_;
}

void WindowStateService::window_created(shell::App& /*app*/, shell::Window& window) {
  restore(window);
  {
    std::lock_guard lock(records_lock_);
    records_.try_emplace(window.label());  // the all-default record
  }
  (void)window.on_event([this, &window](const shell::WindowEvent& event) { track(window, event); });
}

void WindowStateService::restore(shell::Window& window) {
  restoring_ = true;
  std::optional<WindowRecord> saved;
  {
    std::lock_guard lock(records_lock_);
    if (auto it = records_.find(window.label()); it != records_.end() && !it->second.is_default())
      saved = it->second;
  }
  if (saved) {
    (void)apply(window, *saved, flags_);
  } else if (auto now = record_of(window, flags_)) {
    {
      std::lock_guard lock(records_lock_);
      records_[window.label()] = *now;
    }
    if (flags_ & kStateVisible) {
      if (window.show()) (void)window.set_focus();
    }
  }
  restoring_ = false;
}

void WindowStateService::track(shell::Window& window, const shell::WindowEvent& event) {
  using Kind = shell::WindowEvent::Kind;
  switch (event.kind) {
    case Kind::moved: {
      if (restoring_ || !(flags_ & kStatePosition)) return;
      auto minimized = window.is_minimized();
      if (!minimized || *minimized) return;
      std::lock_guard lock(records_lock_);
      auto& r = records_[window.label()];
      r.prev_x = r.x;
      r.prev_y = r.y;
      r.x = event.position.x;
      r.y = event.position.y;
      return;
    }
    case Kind::resized: {
      if (restoring_ || !(flags_ & kStateSize)) return;
      // The normal size only: a maximized or minimized window reports another.
      auto maximized = window.is_maximized();
      if (!maximized || *maximized) return;
      auto minimized = window.is_minimized();
      if (!minimized || *minimized) return;
      std::lock_guard lock(records_lock_);
      auto& r = records_[window.label()];
      r.width = event.size.width;
      r.height = event.size.height;
      return;
    }
    case Kind::close_requested:
      update_from_window(window);
      return;
    default:
      return;
  }
}

void WindowStateService::update_from_window(shell::Window& window) {
  // The queries run without the lock; the first failing one ends the update,
  // and what was read before it is kept.
  std::optional<bool> maximized, fullscreen, visible;
  std::optional<shell::PhysicalSize> size;
  std::optional<shell::PhysicalPosition> position;
  [&] {
    bool is_maximized = false, is_minimized = false;
    if (flags_ & kStateMaximized) {
      auto m = window.is_maximized();
      if (!m) return;
      is_maximized = *m;
    }
    if (flags_ & (kStatePosition | kStateSize)) {
      auto m = window.is_minimized();
      if (!m) return;
      is_minimized = *m;
    }
    if (flags_ & kStateMaximized) maximized = is_maximized;
    if (flags_ & kStateFullscreen) {
      auto f = window.is_fullscreen();
      if (!f) return;
      fullscreen = *f;
    }
    if (flags_ & kStateVisible) {
      auto v = window.is_visible();
      if (!v) return;
      visible = *v;
    }
    // Size and position are those of the normal window only. The position
    // comes last: where the desktop keeps it to itself, the query fails and
    // the saved place stays as it was loaded.
    if (is_maximized || is_minimized) return;
    if (flags_ & kStateSize) {
      auto s = window.inner_size();
      if (!s) return;
      if (s->width > 0 && s->height > 0) size = *s;
    }
    if (flags_ & kStatePosition) {
      auto p = window.outer_position();
      if (!p) return;
      position = *p;
    }
  }();

  std::lock_guard lock(records_lock_);
  auto& r = records_[window.label()];
  if (maximized) r.maximized = *maximized;
  if (fullscreen) r.fullscreen = *fullscreen;
  if (visible) r.visible = *visible;
  if (size) {
    r.width = size->width;
    r.height = size->height;
  }
  if (position) {
    // prev_x and prev_y keep the place before the last move.
    r.x = position->x;
    r.y = position->y;
  }
}

void WindowStateService::exiting(shell::App& app) {
  auto directory = directory_();
  if (!directory) return;
  std::vector<std::string> labels;
  {
    std::lock_guard lock(records_lock_);
    for (const auto& [label, record] : records_) labels.push_back(label);
  }
  for (const auto& label : labels)
    if (auto* window = app.window(label)) update_from_window(*window);
  // Errors of the save are dropped: the previous file stays whole.
  (void)save_window_state(*directory / file_name_, records());
}

std::unique_ptr<shell::Service> make_window_state_service(std::string file_name, unsigned flags,
                                                          std::string identifier) {
  return std::make_unique<WindowStateService>(
      [identifier = std::move(identifier)] { return window_state_directory(identifier); },
      std::move(file_name), flags);
}

}  // namespace tovra::window

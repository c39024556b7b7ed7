// The fake window: a handful of fields that the commands change the way a
// window manager would, with events queued for the next turn of the loop.
#include <cmath>

#include "tovra/shell/fake.h"

namespace tovra::shell::fake {
namespace {

std::string size_text(PhysicalSize size) {
  return std::to_string(size.width) + "x" + std::to_string(size.height);
}

std::uint32_t to_physical(double logical, double scale) {
  return static_cast<std::uint32_t>(std::lround(logical * scale));
}

bool contains(const PhysicalRect& rect, std::int64_t x, std::int64_t y) {
  return x >= rect.position.x && y >= rect.position.y &&
         x < rect.position.x + std::int64_t{rect.size.width} &&
         y < rect.position.y + std::int64_t{rect.size.height};
}

}  // namespace

Monitor make_monitor(std::uint32_t width, std::uint32_t height, std::uint32_t panel,
                     double scale_factor) {
  Monitor monitor;
  monitor.area = {{0, 0}, {width, height}};
  monitor.work_area = {{0, 0}, {width, height > panel ? height - panel : 0}};
  monitor.scale_factor = scale_factor;
  return monitor;
}

FakeWindow::FakeWindow(FakeApp& app, WindowOptions options)
    : app_(app), options_(std::move(options)) {
  scale_factor_ = app_.screen().scale_factor;
  normal_size_ = {to_physical(options_.inner_size.width, scale_factor_),
                  to_physical(options_.inner_size.height, scale_factor_)};
  visible_ = options_.visible;
  resizable_ = options_.resizable;
  if (options_.center && !app_.screen().monitors.empty()) {
    const auto& work = app_.screen().monitors.front().work_area;
    position_ = {work.position.x + (static_cast<std::int32_t>(work.size.width) -
                                    static_cast<std::int32_t>(normal_size_.width)) / 2,
                 work.position.y + (static_cast<std::int32_t>(work.size.height) -
                                    static_cast<std::int32_t>(normal_size_.height)) / 2};
  }
}

Status FakeWindow::command(std::string_view op, std::string_view arguments) {
  std::string key = "window " + options_.label + " " + std::string(op);
  app_.record(arguments.empty() ? key : key + " " + std::string(arguments));
  if (app_.should_fail(key)) return fail(key + " failed");
  return {};
}

Status FakeWindow::query(std::string_view op) const {
  std::string key = "window " + options_.label + " " + std::string(op);
  if (app_.should_fail(key)) return fail(key + " failed");
  return {};
}

std::optional<Monitor> FakeWindow::monitor_now() const {
  std::int64_t cx = position_.x + std::int64_t{normal_size_.width} / 2;
  std::int64_t cy = position_.y + std::int64_t{normal_size_.height} / 2;
  for (const auto& monitor : app_.screen().monitors)
    if (contains(monitor.area, cx, cy)) return monitor;
  return std::nullopt;
}

PhysicalSize FakeWindow::shown_size() const {
  if (minimized_) return {0, 0};
  if (maximized_ || fullscreen_) {
    if (auto monitor = monitor_now())
      return fullscreen_ ? monitor->area.size : monitor->work_area.size;
  }
  return normal_size_;
}

void FakeWindow::queue_resized() {
  WindowEvent event;
  event.kind = WindowEvent::Kind::resized;
  event.size = shown_size();
  app_.queue_event(*this, event);
}

Result<bool> FakeWindow::is_maximized() {
  if (auto s = query("is_maximized"); !s) return fail(s.error());
  return maximized_;
}
Result<bool> FakeWindow::is_minimized() {
  if (auto s = query("is_minimized"); !s) return fail(s.error());
  return minimized_;
}
Result<bool> FakeWindow::is_fullscreen() {
  if (auto s = query("is_fullscreen"); !s) return fail(s.error());
  return fullscreen_;
}
Result<bool> FakeWindow::is_visible() {
  if (auto s = query("is_visible"); !s) return fail(s.error());
  return visible_;
}
Result<PhysicalSize> FakeWindow::inner_size() {
  if (auto s = query("inner_size"); !s) return fail(s.error());
  return shown_size();
}
Result<PhysicalPosition> FakeWindow::outer_position() {
  if (auto s = query("outer_position"); !s) return fail(s.error());
  if (app_.screen().places_windows) return fail("the desktop does not tell where windows are");
  if (maximized_ && !minimized_)
    if (auto monitor = monitor_now()) return monitor->work_area.position;
  return position_;
}
Result<double> FakeWindow::scale_factor() {
  if (auto s = query("scale_factor"); !s) return fail(s.error());
  return scale_factor_;
}
Result<std::optional<Monitor>> FakeWindow::current_monitor() {
  if (auto s = query("current_monitor"); !s) return fail(s.error());
  return monitor_now();
}
Result<std::vector<Monitor>> FakeWindow::available_monitors() {
  if (auto s = query("available_monitors"); !s) return fail(s.error());
  return app_.screen().monitors;
}

Status FakeWindow::maximize() {
  if (auto s = command("maximize"); !s) return s;
  if (!maximized_) {
    maximized_ = true;
    queue_resized();
  }
  return {};
}

Status FakeWindow::unmaximize() {
  if (auto s = command("unmaximize"); !s) return s;
  if (maximized_) {
    maximized_ = false;
    queue_resized();
  }
  return {};
}

Status FakeWindow::minimize() {
  if (auto s = command("minimize"); !s) return s;
  if (!minimized_) {
    minimized_ = true;
    queue_resized();
  }
  return {};
}

Status FakeWindow::unminimize() {
  if (auto s = command("unminimize"); !s) return s;
  if (minimized_) {
    minimized_ = false;
    queue_resized();
  }
  return {};
}

Status FakeWindow::show() {
  if (auto s = command("show"); !s) return s;
  visible_ = true;
  return {};
}

Status FakeWindow::set_focus() {
  if (auto s = command("set_focus"); !s) return s;
  focused_ = true;
  return {};
}

Status FakeWindow::center() {
  if (auto s = command("center"); !s) return s;
  if (app_.screen().places_windows) return {};
  if (auto monitor = monitor_now()) {
    const auto& work = monitor->work_area;
    position_ = {work.position.x + (static_cast<std::int32_t>(work.size.width) -
                                    static_cast<std::int32_t>(normal_size_.width)) / 2,
                 work.position.y + (static_cast<std::int32_t>(work.size.height) -
                                    static_cast<std::int32_t>(normal_size_.height)) / 2};
  }
  return {};
}

Status FakeWindow::close() {
  if (auto s = command("close"); !s) return s;
  if (!closed_) {
    closed_ = true;
    visible_ = false;
    WindowEvent event;
    event.kind = WindowEvent::Kind::destroyed;
    app_.queue_event(*this, event);
  }
  return {};
}

Status FakeWindow::start_dragging() { return command("start_dragging"); }

Status FakeWindow::set_size(PhysicalSize size) {
  if (auto s = command("set_size", size_text(size)); !s) return s;
  if (options_.min_inner_size) {
    size.width = std::max(size.width, to_physical(options_.min_inner_size->width, scale_factor_));
    size.height = std::max(size.height, to_physical(options_.min_inner_size->height, scale_factor_));
  }
  normal_size_ = size;
  if (!maximized_ && !minimized_) queue_resized();
  return {};
}

Status FakeWindow::set_position(PhysicalPosition position) {
  if (auto s = command("set_position", std::to_string(position.x) + "," + std::to_string(position.y)); !s)
    return s;
  if (app_.screen().places_windows) return {};
  position_ = position;
  if (!maximized_ && !minimized_) {
    WindowEvent event;
    event.kind = WindowEvent::Kind::moved;
    event.position = position;
    app_.queue_event(*this, event);
  }
  return {};
}

Status FakeWindow::set_resizable(bool resizable) {
  if (auto s = command("set_resizable", resizable ? "true" : "false"); !s) return s;
  resizable_ = resizable;
  return {};
}

Status FakeWindow::set_fullscreen(bool fullscreen) {
  if (auto s = command("set_fullscreen", fullscreen ? "true" : "false"); !s) return s;
  if (fullscreen_ != fullscreen) {
    fullscreen_ = fullscreen;
    queue_resized();
  }
  return {};
}

Status FakeWindow::on_event(std::function<void(const WindowEvent&)> hook) {
  if (auto s = command("on_event"); !s) return s;
  hooks_.push_back(std::move(hook));
  return {};
}

void FakeWindow::user_resize(PhysicalSize size) {
  normal_size_ = size;
  maximized_ = false;
  minimized_ = false;
  queue_resized();
}

void FakeWindow::change_scale_factor(double scale_factor) {
  scale_factor_ = scale_factor;
  WindowEvent event;
  event.kind = WindowEvent::Kind::scale_factor_changed;
  event.scale_factor = scale_factor;
  app_.queue_event(*this, event);
}

void FakeWindow::fire(const WindowEvent& event) {
  // A hook may register another hook; call only those present now.
  auto hooks = hooks_;
  for (auto& hook : hooks) hook(event);
}

}  // namespace tovra::shell::fake

// A top-level window of the shell. Every call happens on the user-interface
// thread; queries answer what the window looks like now, commands are applied
// before the next query on the same thread returns.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tovra/result.h"
#include "tovra/shell/color.h"
#include "tovra/shell/geometry.h"

namespace tovra::shell {

struct WindowEvent {
  enum class Kind { resized, moved, scale_factor_changed, close_requested, focused, destroyed };
  Kind kind;
  PhysicalSize size;          // resized
  PhysicalPosition position;  // moved
  double scale_factor = 1.0;  // scale_factor_changed
  bool focused = false;       // focused
};

struct WindowOptions {
  std::string label;
  std::string title;
  LogicalSize inner_size{800, 600};
  std::optional<LogicalSize> min_inner_size;
  bool decorations = true;
  bool shadow = true;
  bool center = false;
  bool visible = true;
  bool resizable = true;
  // What the window shows where no view covers it (before the first layout,
  // while a resize is under way); unset, the desktop theme's colour.
  std::optional<Rgb> background;
};

class Window {
 public:
  virtual ~Window() = default;

  virtual const std::string& label() const = 0;

  virtual Result<bool> is_maximized() = 0;
  virtual Result<bool> is_minimized() = 0;
  virtual Result<bool> is_fullscreen() = 0;
  virtual Result<bool> is_visible() = 0;
  virtual Result<PhysicalSize> inner_size() = 0;
  virtual Result<PhysicalPosition> outer_position() = 0;
  virtual Result<double> scale_factor() = 0;
  // The monitor that holds the window; nullopt when none can be found.
  virtual Result<std::optional<Monitor>> current_monitor() = 0;
  virtual Result<std::vector<Monitor>> available_monitors() = 0;

  virtual Status maximize() = 0;
  virtual Status unmaximize() = 0;
  virtual Status minimize() = 0;
  virtual Status unminimize() = 0;
  virtual Status show() = 0;
  virtual Status set_focus() = 0;
  virtual Status center() = 0;
  virtual Status close() = 0;
  // Starts a system move that follows the pointer while the primary button is down.
  virtual Status start_dragging() = 0;
  virtual Status set_size(PhysicalSize size) = 0;
  virtual Status set_position(PhysicalPosition position) = 0;
  virtual Status set_resizable(bool resizable) = 0;
  virtual Status set_fullscreen(bool fullscreen) = 0;

  // Every hook is called on the user-interface thread for every window event.
  virtual Status on_event(std::function<void(const WindowEvent&)> hook) = 0;
};

}  // namespace tovra::shell

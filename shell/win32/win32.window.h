// A top-level window of the shell on Win32. Without a system frame it keeps
// the frame's styles, so that the system still snaps, animates and resizes
// it: the client area takes the whole window (WM_NCCALCSIZE) and the edges
// answer as resize borders (WM_NCHITTEST, above the children too). Inner
// size and outer position are then the same rectangle, in physical pixels.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tovra/shell/window.h"
#include "win32.resize_edges.h"

namespace tovra::shell::win32 {

class Win32ShellWindow final : public Window {
 public:
  // Creates the window hidden; the application shows it once its services
  // have seen it. `on_destroyed` runs when the system has destroyed it.
  static Result<Win32ShellWindow*> create(const WindowOptions& options, std::function<void()> on_destroyed);
  ~Win32ShellWindow() override;
  Win32ShellWindow(const Win32ShellWindow&) = delete;
  Win32ShellWindow& operator=(const Win32ShellWindow&) = delete;

  const std::string& label() const override { return label_; }

  Result<bool> is_maximized() override;
  Result<bool> is_minimized() override;
  Result<bool> is_fullscreen() override;
  Result<bool> is_visible() override;
  Result<PhysicalSize> inner_size() override;
  Result<PhysicalPosition> outer_position() override;
  Result<double> scale_factor() override;
  Result<std::optional<Monitor>> current_monitor() override;
  Result<std::vector<Monitor>> available_monitors() override;

  Status maximize() override;
  Status unmaximize() override;
  Status minimize() override;
  Status unminimize() override;
  Status show() override;
  Status set_focus() override;
  Status center() override;
  Status close() override;
  Status start_dragging() override;
  Status set_size(PhysicalSize size) override;
  Status set_position(PhysicalPosition position) override;
  Status set_resizable(bool resizable) override;
  Status set_fullscreen(bool fullscreen) override;

  Status on_event(std::function<void(const WindowEvent&)> hook) override;

  HWND hwnd() const { return hwnd_; }
  bool destroyed() const { return hwnd_ == nullptr; }

  // Puts the resize edges back above the children, after a child window was added.
  void keep_edges_on_top();
  // Called when the window is activated again, after the system has given it
  // the keyboard focus (the view that should have the focus takes it back).
  void on_activated(std::function<void()> focus) { focus_target_ = std::move(focus); }
  // Called once before the window is destroyed, while its children still exist.
  void on_closing(std::function<void()> before_destroy);

 private:
  Win32ShellWindow(const WindowOptions& options, std::function<void()> on_destroyed);
  static LRESULT CALLBACK procedure(HWND, UINT, WPARAM, LPARAM);
  LRESULT handle(UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT hit_test(POINT screen) const;
  bool can_resize() const;
  void update_edges();
  void run_closing();
  void emit(const WindowEvent& event);
  Status alive() const;
  double scale() const;

  std::string label_;
  bool frameless_ = true;
  bool resizable_ = true;
  std::optional<LogicalSize> min_inner_size_;
  HWND hwnd_ = nullptr;
  std::function<void()> on_destroyed_;
  std::vector<std::function<void(const WindowEvent&)>> hooks_;
  std::function<void()> focus_target_;
  std::vector<std::function<void()>> closing_;
  std::unique_ptr<ResizeEdges> edges_;
  HBRUSH background_ = nullptr;  // what WM_ERASEBKGND paints
  // Full screen: the style and placement to go back to.
  bool fullscreen_ = false;
  LONG_PTR saved_style_ = 0;
  WINDOWPLACEMENT saved_placement_{};
};

// Every monitor with its work area and scale factor.
std::vector<Monitor> all_monitors();
Monitor describe_monitor(HMONITOR monitor);

}  // namespace tovra::shell::win32

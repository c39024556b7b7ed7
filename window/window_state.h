// The window-state service: puts each window back where the user left it as
// it is created, follows its moves and resizes, and writes the file at exit.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "tovra/shell/app.h"
#include "window/window_state_file.h"

namespace tovra::window {

// What the service saves and restores, one bit per property.
enum StateFlags : unsigned {
  kStateSize = 1,
  kStatePosition = 2,
  kStateMaximized = 4,
  kStateVisible = 8,
  kStateDecorations = 16,
  kStateFullscreen = 32,
};
// Everything but the decorations: the main window never has a system frame.
inline constexpr unsigned kProgramStateFlags =
    kStateSize | kStatePosition | kStateMaximized | kStateVisible | kStateFullscreen;

class WindowStateService : public shell::Service {
 public:
  using DirectoryResolver = std::function<Result<std::filesystem::path>()>;

  WindowStateService(DirectoryResolver directory, std::string file_name, unsigned flags);

  Status initialize(shell::App& app, const shell::LaunchContext& launch) override;
  void window_created(shell::App& app, shell::Window& window) override;
  void exiting(shell::App& app) override;

  // The records as they stand now.
  WindowStateMap records() const;

 private:
  void restore(shell::Window& window);
  void track(shell::Window& window, const shell::WindowEvent& event);
  void update_from_window(shell::Window& window);

  DirectoryResolver directory_;
  std::string file_name_;
  unsigned flags_;
  mutable std::mutex records_lock_;
  WindowStateMap records_;
  // Set while a restore applies a record, so that its own moves and resizes
  // are not taken for the user's.
  std::atomic<bool> restoring_{false};
};

// The file lives in the user's configuration folder named after `identifier`.
std::unique_ptr<shell::Service> make_window_state_service(std::string file_name, unsigned flags,
                                                          std::string identifier);

}  // namespace tovra::window

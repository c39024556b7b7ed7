// The files a download lands in: the user's download folder, a private
// staging folder inside it for the partial file, and a move into the folder
// that never replaces what is there.
#pragma once

#include <string>
#include <utility>

#include "tovra/result.h"

namespace tovra::shell::gtk {

// The desktop's download folder; when it has none, or names the home folder
// itself (how the desktop's folder list switches one off), "~/Downloads".
std::string download_folder_path();

// download_folder_path(), a missing folder created private to the user.
Result<std::string> download_folder();

// A folder inside the download folder that only this process writes into:
// the engine creates the partial file there, where no other file can be met.
// The process holds a lock on it while it lives, so that no other run takes
// it for a leftover; it goes with whatever the engine left in it.
class StagingFolder {
 public:
  static Result<StagingFolder> make(const std::string& folder);
  StagingFolder(StagingFolder&& other) noexcept;
  StagingFolder& operator=(StagingFolder&&) = delete;
  ~StagingFolder();
  const std::string& path() const { return path_; }

 private:
  StagingFolder(std::string path, int lock) : path_(std::move(path)), lock_(lock) {}
  std::string path_;
  int lock_ = -1;
};

// Removes the staging folders that runs which ended before their downloads
// did (a crash, a quit) left in `folder`: folders of the user's, by the name
// StagingFolder gives, that no running process holds. Nothing else.
void remove_leftover_staging_folders(const std::string& folder);

enum class Placed { moved, taken };

// Moves the file `from` to `to` unless something is at `to` already (a
// dangling link included): `taken` then, and nothing changes.
Result<Placed> move_without_replacing(const std::string& from, const std::string& to);

}  // namespace tovra::shell::gtk

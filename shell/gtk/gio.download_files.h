// The files a download lands in: the user's download folder, a private
// staging folder inside it for the partial file, and a move into the folder
// that never replaces what is there.
#pragma once

#include <string>

#include "tovra/result.h"

namespace tovra::shell::gtk {

// The desktop's download folder; when it has none, or names the home folder
// itself (how the desktop's folder list switches one off), "~/Downloads".
// A missing folder is created, private to the user.
Result<std::string> download_folder();

// A new folder inside `folder` that only this process writes into: the
// engine creates the partial file there, where no other file can be met.
Result<std::string> make_staging_folder(const std::string& folder);

// Removes the staging folder and whatever the engine left in it.
void remove_staging_folder(const std::string& staging);

enum class Placed { moved, taken };

// Moves the file `from` to `to` unless something is at `to` already (a
// dangling link included): `taken` then, and nothing changes.
Result<Placed> move_without_replacing(const std::string& from, const std::string& to);

}  // namespace tovra::shell::gtk

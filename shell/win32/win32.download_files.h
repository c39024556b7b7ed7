// The files a download lands in: a private staging folder inside the
// download folder for the engine to write into, and a move into the folder
// that never replaces what is there.
#pragma once

#include <string>

#include "tovra/result.h"

namespace tovra::shell::win32 {

// A new, hidden folder inside `folder` that nobody else writes into: the
// engine writes the file there, overwriting only what it wrote itself.
Result<std::wstring> make_staging_folder(const std::wstring& folder);

// Removes the staging folder and whatever the engine left in it.
void remove_staging_folder(const std::wstring& staging);

enum class Placed { moved, taken };

// Moves the file `from` to `to` unless something is at `to` already (a
// file, a folder or a link): `taken` then, and nothing changes. One rename
// on one volume, which the system refuses when the name is taken.
Result<Placed> move_without_replacing(const std::wstring& from, const std::wstring& to);

}  // namespace tovra::shell::win32

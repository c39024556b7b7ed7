// The program's default window icon, embedded in the executable: the Linux
// counterpart of loading the executable's icon group at the system's size.
#pragma once

#include "tovra/shell/backend.h"

namespace tovra {

// The mark at `width` × `height` pixels, red, green, blue, alpha. A size
// below 1 (a system that reports none) becomes 32, and one above 256 becomes
// 256. Sizes the executable carries (16, 24, 32, 48, 64) come back exactly as
// drawn; others are resampled from the nearest larger one.
shell::Icon default_window_icon(int width, int height);

}  // namespace tovra

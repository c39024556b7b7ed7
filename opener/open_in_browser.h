// The one road from the program to the system's default handlers, for the
// navigation hooks and the sign-in start alike.
#pragma once

#include <string_view>

#include "tovra/shell/app.h"
#include "tovra/url/url.h"

namespace tovra::opener {

// Only these schemes leave the window: a page must not be able to start
// arbitrary local programs through file: or other programs' custom schemes.
bool may_leave_the_window(const url::Url& address);

// Hands `address` to the opener service. A failure, or an address that may
// not leave the window, is written as one diagnostic line and goes no further.
void open_in_browser(shell::App& app, std::string_view address);

}  // namespace tovra::opener

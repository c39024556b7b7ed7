// A press of the primary button at one point of the screen, a move to
// another and the release, as a person makes them, while the calling
// thread's message loop runs (the system's own resizing and moving run in
// it). On Windows the input is the system's (SendInput); under Wine, whose
// resizing follows the X server's pointer, a helper outside the process
// makes it there (scripts/with-pointer-helper.sh, through the folder named
// by TOVRA_POINTER_REQUESTS).
#pragma once

#include <windows.h>

#include <string>

#include "tovra/result.h"

namespace tovra::shell::win32::harness {

// Returns once the button is released and the loop has run on for a moment.
Status drag(POINT from, POINT to);

// Runs the message loop for `milliseconds`.
void pump_for(DWORD milliseconds);

}  // namespace tovra::shell::win32::harness

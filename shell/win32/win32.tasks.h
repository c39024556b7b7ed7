// Work handed to the message loop of the user-interface thread: it runs at a
// later turn of the loop, after the current handler has returned.
#pragma once

#include <chrono>
#include <functional>

namespace tovra::shell::win32 {

void post_task(std::function<void()> task);

// The same, once `delay` has passed.
void post_task_after(std::chrono::milliseconds delay, std::function<void()> task);

// Runs the message loop until `done` holds; false when the loop was asked to
// end meanwhile (the quit message is put back for the outer loop).
bool pump_until(const std::function<bool()>& done);

// Runs the messages waiting now, without waiting for more; false when the
// loop was asked to end (the quit message is put back).
bool run_waiting_messages();

}  // namespace tovra::shell::win32

// Runs a piece of startup work on a short-lived thread with a large stack and
// waits for it.
#pragma once

#include <cstddef>
#include <functional>

#include "tovra/result.h"

namespace tovra {

inline constexpr std::size_t kStartupStackBytes = 8 * 1024 * 1024;

// Runs `work` on a new thread with a stack of `stack_bytes` and joins it.
// Fails only when the thread cannot be created.
Status run_on_thread_with_stack(std::size_t stack_bytes, std::function<void()> work);

}  // namespace tovra

// A sign-in completion whose session address could not be loaded because the
// web app was out of reach. The address holds the code and the verifier, so it
// waits here, in memory only, never in a page's address or on disk, until the
// content view heads for the web app again. Guarded like PendingLogin.
#pragma once

#include <mutex>
#include <optional>

#include "tovra/url/url.h"

namespace tovra::signin {

struct PendingCompletion {
  PendingCompletion() = default;
  // The shell's state registry takes the record by value; moving it carries
  // the address over, never the lock.
  PendingCompletion(PendingCompletion&& other) : address_(other.take()) {}
  PendingCompletion& operator=(PendingCompletion&&) = delete;

  // At most one: a later failure of a secret address replaces an earlier one.
  void replace(url::Url address) {
    std::lock_guard lock(mutex_);
    address_ = std::move(address);
  }
  // Empties the record; nullopt when nothing waits.
  std::optional<url::Url> take() {
    std::lock_guard lock(mutex_);
    std::optional<url::Url> taken = std::move(address_);
    address_.reset();
    return taken;
  }

 private:
  std::mutex mutex_;
  std::optional<url::Url> address_;
};

}  // namespace tovra::signin

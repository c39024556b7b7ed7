// The pending desktop sign-in: at most one verifier, from the sign-in start
// until the sign-in link comes back. The program's only lock guards it.
#pragma once

#include <mutex>
#include <optional>
#include <string>

namespace tovra::signin {

struct PendingLogin {
  PendingLogin() = default;
  // The shell's state registry takes the record by value; moving it carries
  // the verifier over, never the lock.
  PendingLogin(PendingLogin&& other) : verifier_(other.take()) {}
  PendingLogin& operator=(PendingLogin&&) = delete;

  // A new sign-in replaces an earlier one that never came back.
  void replace(std::string verifier) {
    std::lock_guard lock(mutex_);
    verifier_ = std::move(verifier);
  }
  // Empties the record; nullopt when no sign-in is in progress.
  std::optional<std::string> take() {
    std::lock_guard lock(mutex_);
    std::optional<std::string> taken = std::move(verifier_);
    verifier_.reset();
    return taken;
  }

 private:
  std::mutex mutex_;
  std::optional<std::string> verifier_;
};

}  // namespace tovra::signin

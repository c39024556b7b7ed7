// One of the engine's events: its handlers, and raising it to them one at a
// time, as the engine does.
#pragma once

#include <utility>
#include <vector>

#include "fake_contract.h"
#include "wv2.com.h"

namespace tovra::shell::wv2::fake {

template <class H>
class Event {
 public:
  HRESULT add(H* handler, EventRegistrationToken* token) {
    if (handler == nullptr || token == nullptr) return E_POINTER;
    token->value = ++next_;
    handlers_.emplace_back(next_, handler);
    return S_OK;
  }
  HRESULT remove(EventRegistrationToken token) {
    std::erase_if(handlers_, [&](const auto& entry) { return entry.first == token.value; });
    return S_OK;
  }
  template <class... A>
  void raise(A... args) {
    auto current = handlers_;  // a handler may add or remove others
    for (auto& [token, handler] : current) {
      EngineHandler running;
      handler->Invoke(args...);
    }
  }
  void clear() { handlers_.clear(); }

 private:
  INT64 next_ = 0;
  std::vector<std::pair<INT64, ComPtr<H>>> handlers_;
};

}  // namespace tovra::shell::wv2::fake

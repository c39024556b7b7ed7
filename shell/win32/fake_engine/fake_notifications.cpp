// The fake engine's page notifications.
#include "fake_notifications.h"

#include "fake_contract.h"

namespace tovra::shell::wv2::fake {

HRESULT Notification::report(const char* what, int& count) {
  record("notification " + title_ + "\tReport " + what);
  if (!outcome_->handled) {
    violation("notification " + title_ + "\treported " + what + " without being handled");
    return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
  }
  ++count;
  return S_OK;
}

HRESULT NotificationReceived::put_Handled(BOOL value) {
  // Once handled, the host has it for good.
  if (outcome_->handled && !value) return E_INVALIDARG;
  outcome_->handled = value != FALSE;
  return S_OK;
}

}  // namespace tovra::shell::wv2::fake

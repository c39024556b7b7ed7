// One running instance per user and identifier, through GApplication's
// uniqueness on the session bus.
#pragma once

#include "tovra/shell/services.h"

namespace tovra::shell::gtk {

class GtkSingleInstanceGuard final : public Service {
 public:
  explicit GtkSingleInstanceGuard(HandoffCallback on_handoff) : on_handoff_(std::move(on_handoff)) {}
  Status initialize(App& app, const LaunchContext& launch) override;

 private:
  HandoffCallback on_handoff_;
};

}  // namespace tovra::shell::gtk

// Desktop notifications through the application, which picks the desktop's
// notification service.
#pragma once

#include <gio/gio.h>

#include <string>

#include "tovra/shell/webview.h"

namespace tovra::shell::gtk {

// Sends `notice` under `id` (a later notice with the same id replaces it).
// Without a registered application, or a service to show it, nothing is shown.
void send_notification(GApplication* application, const std::string& id, const Notice& notice);

// The same, with the application's action `action` (with `target` as its
// parameter) as what a press on the notification does.
void send_notification(GApplication* application, const std::string& id, const Notice& notice,
                       const std::string& action, const std::string& target);

// Takes the notification `id` off the desktop, if it is still shown.
void withdraw_notification(GApplication* application, const std::string& id);

}  // namespace tovra::shell::gtk

// Tells the program when the web process behind a view has ended, with the
// page it ran and whether that page came from an address with a secret.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>

#include "tovra/shell/webview.h"
#include "wkg.secret_loads.h"

namespace tovra::shell::gtk {

class ProcessEndWatch {
 public:
  // `secrets` is the view's record, which outlives the watch.
  ProcessEndWatch(WebKitWebView* view, const SecretLoads& secrets, std::function<void(const ProcessGone&)> report);
  ~ProcessEndWatch();
  ProcessEndWatch(const ProcessEndWatch&) = delete;
  ProcessEndWatch& operator=(const ProcessEndWatch&) = delete;

 private:
  static void on_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self);

  WebKitWebView* view_;
  const SecretLoads& secrets_;
  std::function<void(const ProcessGone&)> report_;
};

}  // namespace tovra::shell::gtk

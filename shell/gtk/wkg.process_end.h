// Tells the program when the web process behind a view has ended, with the
// page it ran and whether that page came from an address with a secret.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>

#include "tovra/shell/webview.h"

namespace tovra::shell::gtk {

class ProcessEndWatch {
 public:
  ProcessEndWatch(WebKitWebView* view, std::function<void(const ProcessGone&)> report);
  ~ProcessEndWatch();
  ProcessEndWatch(const ProcessEndWatch&) = delete;
  ProcessEndWatch& operator=(const ProcessEndWatch&) = delete;

  // A navigation to an address with a secret is about to start: its page,
  // wherever it was redirected, counts as secret until another page commits.
  void secret_navigation_started() { secret_ = Secret::requested; }

 private:
  static void on_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent, gpointer self);

  WebKitWebView* view_;
  std::function<void(const ProcessGone&)> report_;
  // requested: the secret load has not started yet; shown: it started (and
  // may have committed); leaving: a later load has started.
  enum class Secret { none, requested, shown, leaving };
  Secret secret_ = Secret::none;
};

}  // namespace tovra::shell::gtk

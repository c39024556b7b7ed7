// A view's page notifications as the application's desktop notifications
// (GNotification, under the application's identifier): a press on one runs
// the program's handler and then reaches the page's click handler; one the
// page closes is withdrawn, and so is every one still shown when the view
// goes with its window.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "gtk.ptr.h"

namespace tovra::shell::gtk {

class PageNotifications {
 public:
  // `allow` decides each notification the page shows, given the top frame's
  // announcement of it (nullopt: none, so a frame made it). `pressed` runs
  // before the page hears of a press.
  PageNotifications(WebKitWebView* view, std::function<bool()> allow, std::function<void()> pressed);
  ~PageNotifications();
  PageNotifications(const PageNotifications&) = delete;
  PageNotifications& operator=(const PageNotifications&) = delete;

 private:
  static gboolean on_show(WebKitWebView*, WebKitNotification*, gpointer self);
  static void on_closed(WebKitNotification*, gpointer self);
  static void on_view_destroyed(GtkWidget*, gpointer self);
  static void on_pressed(GSimpleAction*, GVariant* target, gpointer);
  void press(const std::string& id);
  void click_once_active(GObjectPtr<WebKitNotification> notification);
  void withdraw_all();

  WebKitWebView* view_;
  std::function<bool()> allow_;
  std::function<void()> pressed_;
  std::map<std::string, GObjectPtr<WebKitNotification>> shown_;  // by desktop id
};

}  // namespace tovra::shell::gtk

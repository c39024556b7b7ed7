// What a view's pages may use beyond what every page has, on WebKitGTK:
// permission requests and notifications put to the program's rules with the
// asking document established by TopFrameRequests, the user's answer through
// a native dialog, and full screen handed to the program.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <optional>

#include "tovra/shell/features.h"
#include "wkg.notifications.h"
#include "wkg.top_frame_requests.h"

namespace tovra::shell::gtk {

class ViewFeatures {
 public:
  // `rules` absent: every request is denied, as WebKit does for requests
  // nobody handles, and full screen is off. `self` is the view as the program
  // knows it; dialogs open over `parent`.
  ViewFeatures(WebKitWebView* view, WebKitUserContentManager* manager, WebView& self, GtkWindow* parent,
               const std::optional<FeatureRules>& rules);
  ~ViewFeatures();
  ViewFeatures(const ViewFeatures&) = delete;
  ViewFeatures& operator=(const ViewFeatures&) = delete;

 private:
  static gboolean on_permission(WebKitWebView*, WebKitPermissionRequest*, gpointer self);
  static gboolean on_query(WebKitWebView*, WebKitPermissionStateQuery*, gpointer self);
  static gboolean on_full_screen(WebKitWebView*, gpointer self);
  static gboolean on_leave_full_screen(WebKitWebView*, gpointer self);
  static void on_new_web_process(WebKitWebContext*, gpointer self);
  // The request of `features`, with the top frame's announcement of `kind` if any.
  FeatureRequest request_of(std::vector<Feature> features, RequestKind kind);
  bool allows_notification_origin(const std::string& origin) const;

  WebKitWebView* view_;
  WebView& self_;
  GtkWindow* parent_;
  FeatureRules rules_;
  std::unique_ptr<TopFrameRequests> requests_;
  std::unique_ptr<PageNotifications> notifications_;
};

}  // namespace tovra::shell::gtk

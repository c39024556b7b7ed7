// The engine's requests of a view, turned into the program's questions.
#include "wkg.features.h"

#include <algorithm>

#include "gtk.permission_dialog.h"
#include "gtk.ptr.h"

namespace tovra::shell::gtk {
namespace {

// What a capture request is for; WebKit says which kinds of device.
std::vector<Feature> devices_of(WebKitUserMediaPermissionRequest* request) {
  std::vector<Feature> features;
  if (webkit_user_media_permission_is_for_display_device(request)) features.push_back(Feature::screen);
  else if (webkit_user_media_permission_is_for_video_device(request)) features.push_back(Feature::camera);
  if (webkit_user_media_permission_is_for_audio_device(request)) features.push_back(Feature::microphone);
  return features;
}

void decide(WebKitPermissionRequest* request, bool allowed) {
  if (allowed)
    webkit_permission_request_allow(request);
  else
    webkit_permission_request_deny(request);
}

}  // namespace

ViewFeatures::ViewFeatures(WebKitWebView* view, WebKitUserContentManager* manager, WebView& self, GtkWindow* parent,
                           const std::optional<FeatureRules>& rules)
    : view_(view), self_(self), parent_(parent) {
  WebKitSettings* settings = webkit_web_view_get_settings(view_);
  if (!rules || !rules->decide) {
    // Unhandled permission requests are denied by WebKit itself.
    webkit_settings_set_enable_fullscreen(settings, FALSE);
    return;
  }
  rules_ = *rules;
  // Calls need both; WebKitGTK leaves WebRTC off unless asked.
  webkit_settings_set_enable_media_stream(settings, TRUE);
  webkit_settings_set_enable_webrtc(settings, TRUE);
  webkit_settings_set_enable_fullscreen(settings, rules_.full_screen ? TRUE : FALSE);
  requests_ = std::make_unique<TopFrameRequests>(manager);
  notifications_ = std::make_unique<PageNotifications>(
      view_,
      [this] {
        auto request = request_of({Feature::notifications}, RequestKind::notification);
        return rules_.decide(request) == FeatureAnswer::allow;
      },
      [this] {
        if (rules_.notification_pressed) rules_.notification_pressed(self_);
      });
  g_signal_connect(view_, "permission-request", G_CALLBACK(on_permission), this);
  g_signal_connect(view_, "query-permission-state", G_CALLBACK(on_query), this);
  if (rules_.full_screen) {
    g_signal_connect(view_, "enter-fullscreen", G_CALLBACK(on_full_screen), this);
    g_signal_connect(view_, "leave-fullscreen", G_CALLBACK(on_leave_full_screen), this);
  }
  // The engine tells pages of these origins that they may notify before
  // they ask; it reads the list for each web process it starts.
  WebKitWebContext* context = webkit_web_view_get_context(view_);
  g_signal_connect(context, "initialize-notification-permissions", G_CALLBACK(on_new_web_process), this);
  on_new_web_process(context, this);
}

ViewFeatures::~ViewFeatures() {
  g_signal_handlers_disconnect_by_data(view_, this);
  g_signal_handlers_disconnect_by_data(webkit_web_view_get_context(view_), this);
}

void ViewFeatures::on_new_web_process(WebKitWebContext* context, gpointer data) {
  auto* self = static_cast<ViewFeatures*>(data);
  GList* allowed = nullptr;
  for (const std::string& origin : self->rules_.notification_origins)
    allowed = g_list_append(allowed, webkit_security_origin_new_for_uri(origin.c_str()));
  webkit_web_context_initialize_notification_permissions(context, allowed, nullptr);
  g_list_free_full(allowed, reinterpret_cast<GDestroyNotify>(webkit_security_origin_unref));
}

FeatureRequest ViewFeatures::request_of(std::vector<Feature> features, RequestKind kind) {
  FeatureRequest request;
  request.features = std::move(features);
  if (auto address = requests_->take(kind)) {
    request.from_main_frame = true;
    if (auto parsed = url::Url::parse(*address)) request.requester = std::move(*parsed);
  }
  return request;
}

gboolean ViewFeatures::on_permission(WebKitWebView*, WebKitPermissionRequest* request, gpointer data) {
  auto* self = static_cast<ViewFeatures*>(data);
  FeatureRequest asked;
  if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
    asked = self->request_of(devices_of(WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request)), RequestKind::media);
  } else if (WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request)) {
    asked = self->request_of({Feature::clipboard_read}, RequestKind::clipboard);
  } else if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) {
    // The web app's origin never asks (it is allowed beforehand): whoever
    // asks here is another origin, which the engine does not name.
    asked.features = {Feature::notifications};
  } else if (WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request)) {
    // Device names before any capture is allowed: a browser tab gets none either.
    webkit_permission_request_deny(request);
    return TRUE;
  } else {
    asked.features = {Feature::other};
  }
  switch (self->rules_.decide(asked)) {
    case FeatureAnswer::allow:
      decide(request, true);
      break;
    case FeatureAnswer::deny:
      decide(request, false);
      break;
    case FeatureAnswer::ask_user: {
      if (!self->rules_.prompt) {
        decide(request, false);
        break;
      }
      std::shared_ptr<WebKitPermissionRequest> held(WEBKIT_PERMISSION_REQUEST(g_object_ref(request)), g_object_unref);
      ask_permission(self->parent_, self->rules_.prompt(asked),
                     [held](bool allowed) { decide(held.get(), allowed); });
      break;
    }
  }
  return TRUE;
}

bool ViewFeatures::allows_notification_origin(const std::string& origin) const {
  const auto& origins = rules_.notification_origins;
  return std::find(origins.begin(), origins.end(), origin) != origins.end();
}

gboolean ViewFeatures::on_query(WebKitWebView*, WebKitPermissionStateQuery* query, gpointer data) {
  auto* self = static_cast<ViewFeatures*>(data);
  const char* name = webkit_permission_state_query_get_name(query);
  WebKitSecurityOrigin* origin = webkit_permission_state_query_get_security_origin(query);
  if (!name || std::string(name) != "notifications" || !origin) return FALSE;
  GCharPtr text(webkit_security_origin_to_string(origin));
  // What the engine already tells the page through Notification.permission.
  if (!text || !self->allows_notification_origin(text.get())) return FALSE;
  webkit_permission_state_query_finish(query, WEBKIT_PERMISSION_STATE_GRANTED);
  return TRUE;
}

gboolean ViewFeatures::on_full_screen(WebKitWebView*, gpointer data) {
  auto* self = static_cast<ViewFeatures*>(data);
  self->rules_.full_screen(self->self_, true);
  return TRUE;  // the program has arranged the window; WebKit fills the view
}

gboolean ViewFeatures::on_leave_full_screen(WebKitWebView*, gpointer data) {
  auto* self = static_cast<ViewFeatures*>(data);
  self->rules_.full_screen(self->self_, false);
  return TRUE;
}

}  // namespace tovra::shell::gtk

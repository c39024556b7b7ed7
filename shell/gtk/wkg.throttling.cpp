// Through the settings' feature list (WebKitGTK 2.42 and later), where the
// engine offers it to embedders; on an engine without that feature the
// timers keep the engine's default.
#include "wkg.throttling.h"

#include <memory>
#include <string_view>

namespace tovra::shell::gtk {

void keep_hidden_timers_on_time(WebKitSettings* settings) {
#if WEBKIT_CHECK_VERSION(2, 42, 0)
  std::unique_ptr<WebKitFeatureList, decltype(&webkit_feature_list_unref)> features(
      webkit_settings_get_all_features(), webkit_feature_list_unref);
  for (gsize i = 0; i < webkit_feature_list_get_length(features.get()); ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features.get(), i);
    if (std::string_view(webkit_feature_get_identifier(feature)) == "HiddenPageDOMTimerThrottling")
      webkit_settings_set_feature_enabled(settings, feature, FALSE);
  }
#else
  (void)settings;
#endif
}

}  // namespace tovra::shell::gtk

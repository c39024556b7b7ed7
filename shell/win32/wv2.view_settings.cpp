// The settings each view gets from its options.
#include "wv2.view_settings.h"

namespace tovra::shell::wv2 {

void apply_view_settings(ICoreWebView2Controller* controller, ICoreWebView2* view, const WebViewOptions& options) {
  ComPtr<ICoreWebView2Settings> settings;
  if (SUCCEEDED(view->get_Settings(&settings)) && settings) {
    settings->put_IsWebMessageEnabled(options.command_bridge ? TRUE : FALSE);
    settings->put_IsStatusBarEnabled(FALSE);
    settings->put_AreDefaultContextMenusEnabled(options.context_menu ? TRUE : FALSE);
    // Ctrl with the wheel, plus or minus zooms where the browser's keys work.
    settings->put_IsZoomControlEnabled(options.browser_keys ? TRUE : FALSE);
    ComPtr<ICoreWebView2Settings3> keys;
    if (SUCCEEDED(settings.As(&keys))) keys->put_AreBrowserAcceleratorKeysEnabled(options.browser_keys ? TRUE : FALSE);
  }
  ComPtr<ICoreWebView2Controller4> drops;
  if (SUCCEEDED(ComPtr<ICoreWebView2Controller>(controller).As(&drops)))
    drops->put_AllowExternalDrop(options.drag_drop ? TRUE : FALSE);
  ComPtr<ICoreWebView2Controller2> colours;
  if (options.background && SUCCEEDED(ComPtr<ICoreWebView2Controller>(controller).As(&colours)))
    colours->put_DefaultBackgroundColor({255, options.background->red, options.background->green, options.background->blue});
  // WebView2 has no per-view control over throttling of hidden views or
  // over GPU compositing: background_throttling and hardware_acceleration
  // are the engine's to decide.
}

}  // namespace tovra::shell::wv2

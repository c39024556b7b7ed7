// WebKit draws a page that sets no background of its own on the view's
// colour: an error page that a proxy sends (black text, no style) would be
// unreadable on a dark one. So the colour follows the view's document, set as
// each one is committed; the engine keeps showing the last page until the new
// one first paints, so the change itself is never seen on an empty view.
#include "wkg.background.h"

#include <string_view>

#include "tovra/shell/local_pages.h"

namespace tovra::shell::gtk {
namespace {

GdkRGBA unpack(gpointer packed) {
  guint rgb = GPOINTER_TO_UINT(packed);
  return GdkRGBA{((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0, 1.0};
}

bool shows_local_page(WebKitWebView* view) {
  const char* uri = webkit_web_view_get_uri(view);
  if (!uri) return false;
  std::string_view address(uri);
  return address.starts_with(kLocalPageScheme) && address.substr(kLocalPageScheme.size()).starts_with(':');
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer packed) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  static constexpr GdkRGBA kWhite{1, 1, 1, 1};  // the engine's default
  GdkRGBA colour = shows_local_page(view) ? unpack(packed) : kWhite;
  webkit_web_view_set_background_color(view, &colour);
}

}  // namespace

void paint_background(WebKitWebView* view, Rgb colour) {
  gpointer packed = GUINT_TO_POINTER(guint{colour.red} << 16 | guint{colour.green} << 8 | colour.blue);
  GdkRGBA rgba = unpack(packed);
  webkit_web_view_set_background_color(view, &rgba);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), packed);
}

}  // namespace tovra::shell::gtk

// Measured on a machine without a GPU (WebKitGTK 2.50, the offline card at
// 1440 x 868): composited, every frame goes through Mesa's software GL and
// the card's backdrop blur, about half a core however little moves; drawn
// without compositing, only what changes is painted, with the same pixels
// (within 3 of 255 per channel; the blur behind the nearly opaque card is
// what differs). The web app keeps compositing, which some of its CSS needs.
#include "wkg.local_page_drawing.h"

#include "tovra/shell/local_pages.h"
#include "wkg.paint.h"

namespace tovra::shell::gtk {
namespace {

constexpr guint kStaysSeconds = 5;

// Its own world, so that the page's scripts play no part. The root's style
// changes and comes back: two layouts, the same pixels.
constexpr char kRelayoutWorld[] = "tovra-local-drawing";
constexpr char kRelayoutScript[] =
    "{const root = document.documentElement;"
    " root.style.minWidth = '1px'; void root.offsetWidth;"
    " root.style.minWidth = ''; void root.offsetWidth;}";

bool shows_local_page(WebKitWebView* view) {
  const char* uri = webkit_web_view_get_uri(view);
  auto address = url::Url::parse(uri ? uri : "");
  return address && is_local_page(*address);
}

}  // namespace

LocalPageDrawing::LocalPageDrawing(WebKitWebView* view, WindowSight& sight, bool composite_others, bool pause_unseen)
    : view_(view), sight_(sight), pause_unseen_(pause_unseen) {
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  composited_ = webkit_settings_get_hardware_acceleration_policy(settings);
  flatten_local_ = composite_others && software_gl_only();
  // The URI is the address being loaded from the start of a load, and the
  // shown page's again when a load is refused or fails.
  g_signal_connect(view, "notify::uri", G_CALLBACK(on_uri), this);
  if (pause_unseen_) watch_ = sight_.watch([this](bool) { update(); });
  update();
}

LocalPageDrawing::~LocalPageDrawing() {
  if (flatten_timer_) g_source_remove(flatten_timer_);
  if (watch_) sight_.unwatch(watch_);
  g_signal_handlers_disconnect_by_data(view_, this);
}

void LocalPageDrawing::on_uri(GObject*, GParamSpec*, gpointer self) { static_cast<LocalPageDrawing*>(self)->update(); }

void LocalPageDrawing::flatten(bool flat) {
  if (flat == flat_) return;
  flat_ = flat;
  webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view_),
                                                   flat ? WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER : composited_);
  // The engine looks at the policy again only when it next lays the page
  // out; a page that keeps its size may not be, and it then kept its
  // compositor drawing every frame (in half of the starts measured). A
  // layout asked from inside the page leaves compositing every time; one
  // asked by resizing the view did too, but now and then crashed the page's
  // process.
  if (flat) webkit_web_view_evaluate_javascript(view_, kRelayoutScript, -1, kRelayoutWorld, nullptr, nullptr, nullptr, nullptr);
}

void LocalPageDrawing::update() {
  bool local = shows_local_page(view_);
  if (flatten_local_ && local != local_) {
    if (flatten_timer_) g_source_remove(flatten_timer_);
    flatten_timer_ = 0;
    if (local) {
      flatten_timer_ = g_timeout_add_seconds(kStaysSeconds, [](gpointer self) -> gboolean {
        auto* drawing = static_cast<LocalPageDrawing*>(self);
        drawing->flatten_timer_ = 0;
        drawing->flatten(true);
        return G_SOURCE_REMOVE;
      }, this);
    } else {
      flatten(false);
    }
  }
  local_ = local;

  GtkWidget* widget = GTK_WIDGET(view_);
  bool hide = pause_unseen_ && local_ && !sight_.seen();
  if (hide == hidden_) return;
  hidden_ = hide;
  if (hide) {
    // Unmapped, the view is what the engine calls hidden. GTK takes the
    // keyboard focus away from an unmapped widget; it comes back with it.
    had_focus_ = gtk_widget_is_focus(widget);
    gtk_widget_set_child_visible(widget, FALSE);
    return;
  }
  gtk_widget_set_child_visible(widget, TRUE);
  GtkWidget* top = gtk_widget_get_toplevel(widget);
  if (had_focus_ && GTK_IS_WINDOW(top) && !gtk_window_get_focus(GTK_WINDOW(top))) gtk_widget_grab_focus(widget);
}

}  // namespace tovra::shell::gtk

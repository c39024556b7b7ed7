// WebKitGTK hands a key back to the widget only when the page left it alone,
// so the keys are bound after the view's own handler: a page that handles one
// keeps it, as in a browser. Zoom is the view's own property: nothing of it outlives the run.
#include "wkg.keys.h"

#include <gtk/gtk.h>

#include <array>

namespace tovra::shell::gtk {
namespace {

enum class BrowserKey { none, reload, reload_bypassing_cache, back, forward, zoom_in, zoom_out, zoom_reset, print };

BrowserKey browser_key(guint keyval, GdkModifierType state) {
  const guint modifiers = state & gtk_accelerator_get_default_mod_mask();
  const bool ctrl = modifiers == GDK_CONTROL_MASK;
  const bool ctrl_shift = modifiers == (GDK_CONTROL_MASK | GDK_SHIFT_MASK);
  const bool alt = modifiers == GDK_MOD1_MASK;
  switch (gdk_keyval_to_lower(keyval)) {
    case GDK_KEY_F5:
      if (modifiers == 0) return BrowserKey::reload;
      if (ctrl || modifiers == GDK_SHIFT_MASK) return BrowserKey::reload_bypassing_cache;
      break;
    case GDK_KEY_r:
      if (ctrl) return BrowserKey::reload;
      if (ctrl_shift) return BrowserKey::reload_bypassing_cache;
      break;
    case GDK_KEY_Left:
    case GDK_KEY_KP_Left:
      if (alt) return BrowserKey::back;
      break;
    case GDK_KEY_Right:
    case GDK_KEY_KP_Right:
      if (alt) return BrowserKey::forward;
      break;
    // "+" needs Shift on many layouts; "=" shares its key.
    case GDK_KEY_plus:
    case GDK_KEY_equal:
    case GDK_KEY_KP_Add:
      if (ctrl || ctrl_shift) return BrowserKey::zoom_in;
      break;
    case GDK_KEY_minus:
    case GDK_KEY_KP_Subtract:
      if (ctrl) return BrowserKey::zoom_out;
      break;
    case GDK_KEY_0:
    case GDK_KEY_KP_0:
      if (ctrl) return BrowserKey::zoom_reset;
      break;
    case GDK_KEY_p:
      if (ctrl) return BrowserKey::print;
      break;
    default:
      break;
  }
  return BrowserKey::none;
}

// The key as the first keyboard layout names it, so that Ctrl+R and the
// others work under a layout without Latin letters, as in a browser.
guint keyval_in_first_layout(GtkWidget* widget, const GdkEventKey& event) {
  GdkKeymap* keymap = gdk_keymap_get_for_display(gtk_widget_get_display(widget));
  guint keyval = 0;
  if (!gdk_keymap_translate_keyboard_state(keymap, event.hardware_keycode, static_cast<GdkModifierType>(event.state),
                                           0, &keyval, nullptr, nullptr, nullptr))
    return 0;
  return keyval;
}

// The browsers' zoom steps, in both directions from 100 %.
constexpr std::array<double, 17> kZoomSteps{0.25, 0.33, 0.5, 0.67, 0.75, 0.8, 0.9, 1.0, 1.1,
                                            1.25, 1.5,  1.75, 2.0, 2.5,  3.0, 4.0, 5.0};

double next_zoom(double current, bool in) {
  constexpr double kSame = 0.001;
  if (in) {
    for (double step : kZoomSteps)
      if (step > current + kSame) return step;
    return kZoomSteps.back();
  }
  for (auto step = kZoomSteps.rbegin(); step != kZoomSteps.rend(); ++step)
    if (*step < current - kSame) return *step;
  return kZoomSteps.front();
}

// The dialog runs its own loop until it closes: started from the event loop
// rather than from inside the key's dispatch, once however long the keys are
// held down before it shows.
constexpr const char* kPrintPending = "tovra-print-pending";

void print_later(WebKitWebView* view) {
  if (g_object_get_data(G_OBJECT(view), kPrintPending)) return;
  g_object_set_data(G_OBJECT(view), kPrintPending, GINT_TO_POINTER(1));
  g_idle_add(
      [](gpointer data) -> gboolean {
        auto* printed = static_cast<WebKitWebView*>(data);
        GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(printed));
        if (gtk_widget_get_mapped(GTK_WIDGET(printed)) && GTK_IS_WINDOW(toplevel)) {
          WebKitPrintOperation* operation = webkit_print_operation_new(printed);
          if (webkit_print_operation_run_dialog(operation, GTK_WINDOW(toplevel)) == WEBKIT_PRINT_OPERATION_RESPONSE_PRINT)
            // Printing goes on after the dialog; the operation lives until it ends.
            g_signal_connect(operation, "finished",
                             G_CALLBACK(+[](WebKitPrintOperation* done, gpointer) { g_object_unref(done); }), nullptr);
          else
            g_object_unref(operation);
        }
        g_object_set_data(G_OBJECT(printed), kPrintPending, nullptr);
        g_object_unref(printed);
        return G_SOURCE_REMOVE;
      },
      g_object_ref(view));
}

BrowserKey key_of(GtkWidget* widget, const GdkEventKey& event) {
  auto state = static_cast<GdkModifierType>(event.state);
  BrowserKey key = browser_key(event.keyval, state);
  if (key == BrowserKey::none && event.group != 0) key = browser_key(keyval_in_first_layout(widget, event), state);
  return key;
}

bool is_history_key(BrowserKey key) { return key == BrowserKey::back || key == BrowserKey::forward; }

gboolean act(WebKitWebView* view, BrowserKey key) {
  switch (key) {
    case BrowserKey::none: return GDK_EVENT_PROPAGATE;
    case BrowserKey::reload: webkit_web_view_reload(view); break;
    case BrowserKey::reload_bypassing_cache: webkit_web_view_reload_bypass_cache(view); break;
    case BrowserKey::back: webkit_web_view_go_back(view); break;
    case BrowserKey::forward: webkit_web_view_go_forward(view); break;
    case BrowserKey::zoom_in:
      webkit_web_view_set_zoom_level(view, next_zoom(webkit_web_view_get_zoom_level(view), true));
      break;
    case BrowserKey::zoom_out:
      webkit_web_view_set_zoom_level(view, next_zoom(webkit_web_view_get_zoom_level(view), false));
      break;
    case BrowserKey::zoom_reset: webkit_web_view_set_zoom_level(view, 1.0); break;
    case BrowserKey::print: print_later(view); break;
  }
  return GDK_EVENT_STOP;
}

// WebKit never hands Alt+Left and Alt+Right back, even from a page without a
// key handler of its own, so these two act before the page sees them.
gboolean on_key_before_page(GtkWidget* widget, GdkEventKey* event, gpointer) {
  BrowserKey key = key_of(widget, *event);
  return is_history_key(key) ? act(WEBKIT_WEB_VIEW(widget), key) : GDK_EVENT_PROPAGATE;
}

// Only a key that the page left alone comes back here.
gboolean on_key_after_page(GtkWidget* widget, GdkEventKey* event, gpointer) {
  BrowserKey key = key_of(widget, *event);
  return is_history_key(key) ? GDK_EVENT_PROPAGATE : act(WEBKIT_WEB_VIEW(widget), key);
}

}  // namespace

void bind_browser_keys(WebKitWebView* view) {
  g_signal_connect(view, "key-press-event", G_CALLBACK(on_key_before_page), nullptr);
  g_signal_connect_after(view, "key-press-event", G_CALLBACK(on_key_after_page), nullptr);
}

}  // namespace tovra::shell::gtk

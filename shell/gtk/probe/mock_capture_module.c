/* A GTK module for the end-to-end tests only (loaded through GTK_MODULES):
 * turns on WebKit's mock capture devices in every web view, so that a page
 * finds a camera, a microphone and a screen on a machine that has none. The
 * program itself never does this. */
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

static gboolean use_mock_devices(GSignalInvocationHint* hint, guint n_values, const GValue* values, gpointer data) {
  (void)hint;
  (void)n_values;
  (void)data;
  WebKitWebView* view = WEBKIT_WEB_VIEW(g_value_get_object(&values[0]));
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  if (!webkit_settings_get_enable_mock_capture_devices(settings))
    webkit_settings_set_enable_mock_capture_devices(settings, TRUE);
  return TRUE; /* stay for the next view */
}

G_MODULE_EXPORT void gtk_module_init(gint* argc, gchar*** argv);

G_MODULE_EXPORT void gtk_module_init(gint* argc, gchar*** argv) {
  (void)argc;
  (void)argv;
  gpointer klass = g_type_class_ref(WEBKIT_TYPE_WEB_VIEW);
  g_signal_add_emission_hook(g_signal_lookup("load-changed", WEBKIT_TYPE_WEB_VIEW), 0, use_mock_devices, NULL, NULL);
  (void)klass; /* kept: the hook needs the class for the life of the process */
}

/* A GTK module for the end-to-end tests only (loaded through GTK_MODULES):
 * writes each context menu a web view is about to show as one line on
 * standard error, "[test] context menu: ACTION label | separator | ...",
 * so that a test knows which item to pick in the real menu. The program
 * itself never does this. */
#include <gtk/gtk.h>
#include <stdio.h>
#include <webkit2/webkit2.h>

static const char* action_name(WebKitContextMenuAction action) {
  GEnumClass* actions = g_type_class_ref(WEBKIT_TYPE_CONTEXT_MENU_ACTION);
  GEnumValue* value = g_enum_get_value(actions, (gint)action);
  const char* nick = value ? value->value_nick : "?";
  g_type_class_unref(actions);
  return nick; /* static strings of the enumeration */
}

static gboolean log_menu(GSignalInvocationHint* hint, guint n_values, const GValue* values, gpointer data) {
  (void)hint;
  (void)data;
  if (n_values < 2) return TRUE;
  WebKitContextMenu* menu = WEBKIT_CONTEXT_MENU(g_value_get_object(&values[1]));
  GString* line = g_string_new("[test] context menu:");
  for (GList* item = webkit_context_menu_get_items(menu); item; item = item->next) {
    WebKitContextMenuItem* entry = item->data;
    const char* label = "";
    if (!webkit_context_menu_item_is_separator(entry)) {
      G_GNUC_BEGIN_IGNORE_DEPRECATIONS
      GtkAction* action = webkit_context_menu_item_get_action(entry);
      if (action && gtk_action_get_label(action)) label = gtk_action_get_label(action);
      G_GNUC_END_IGNORE_DEPRECATIONS
    }
    const char* name = webkit_context_menu_item_is_separator(entry)
                           ? "separator"
                           : action_name(webkit_context_menu_item_get_stock_action(entry));
    g_string_append_printf(line, "%s %s %s", item == webkit_context_menu_get_items(menu) ? "" : " |", name, label);
  }
  fprintf(stderr, "%s\n", line->str);
  fflush(stderr);
  g_string_free(line, TRUE);
  return TRUE; /* stay for the next menu */
}

G_MODULE_EXPORT void gtk_module_init(gint* argc, gchar*** argv);

G_MODULE_EXPORT void gtk_module_init(gint* argc, gchar*** argv) {
  (void)argc;
  (void)argv;
  g_type_class_ref(WEBKIT_TYPE_WEB_VIEW); /* kept: the hook needs the class for the life of the process */
  g_signal_add_emission_hook(g_signal_lookup("context-menu", WEBKIT_TYPE_WEB_VIEW), 0, log_menu, NULL, NULL);
}

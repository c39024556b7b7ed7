/* The engine's floor for the startup benchmark: the least a WebKitGTK
 * program with tovra's window layout does. One undecorated 1440 × 900
 * window, a 32-pixel view on a page of a custom scheme across the top, and a
 * content view below loading the address given on the command line. */
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

static const char titlebar_page[] =
    "<!doctype html><html><head><meta charset=\"utf-8\"><style>"
    "html,body{margin:0;height:32px;overflow:hidden;background:#0d1026;color:#6ee7f5;"
    "font:600 13px/32px sans-serif}body{padding-left:12px}</style></head>"
    "<body>Floor</body></html>";

static void serve_titlebar(WebKitURISchemeRequest *request, gpointer unused) {
  (void)unused;
  GInputStream *stream =
      g_memory_input_stream_new_from_data(titlebar_page, sizeof titlebar_page - 1, NULL);
  webkit_uri_scheme_request_finish(request, stream, sizeof titlebar_page - 1, "text/html");
  g_object_unref(stream);
}

int main(int argc, char **argv) {
  if (argc != 2) {
    g_printerr("usage: %s ADDRESS\n", argv[0]);
    return 2;
  }
  gtk_init(&argc, &argv);

  WebKitWebContext *context = webkit_web_context_get_default();
  webkit_web_context_register_uri_scheme(context, "floor", serve_titlebar, NULL, NULL);

  GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Floor");
  gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
  gtk_window_set_default_size(GTK_WINDOW(window), 1440, 900);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);

  GtkWidget *box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  GtkWidget *titlebar = webkit_web_view_new_with_context(context);
  gtk_widget_set_size_request(titlebar, -1, 32);
  GtkWidget *content = webkit_web_view_new_with_context(context);
  gtk_box_pack_start(GTK_BOX(box), titlebar, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), content, TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(window), box);

  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(titlebar), "floor://titlebar/");
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(content), argv[1]);
  gtk_widget_show_all(window);
  gtk_widget_grab_focus(content);
  gtk_main();
  return 0;
}

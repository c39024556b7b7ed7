/* The engine's floor for the startup benchmark: the least a WebKitGTK
 * program with tovra's window layout does. One undecorated 1440 × 900
 * window, a 32-pixel view on a page of a custom scheme across the top, and a
 * content view below loading the address given on the command line, or,
 * with --local-start, first a start page of the custom scheme that pings
 * that address's origin and then replaces itself with it (what tovra's
 * connection page does, without its looks). With TOVRA_TIMELINE set, it
 * writes the same start-up marks as tovra. */
#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <webkit2/webkit2.h>

static const char titlebar_page[] =
    "<!doctype html><html><head><meta charset=\"utf-8\"><style>"
    "html,body{margin:0;height:32px;overflow:hidden;background:#0d1026;color:#6ee7f5;"
    "font:600 13px/32px sans-serif}body{padding-left:12px}</style></head>"
    "<body>Floor</body></html>";

/* The web app's address goes after "#"; the ping's answer must say ok. */
static const char start_page[] =
    "<!doctype html><html><head><meta charset=\"utf-8\"><title>Floor</title></head><body><script>"
    "const next = new URL(decodeURIComponent(location.hash.slice(1)));"
    "fetch(new URL('/api/desktop/ping', next).href, { cache: 'no-store', credentials: 'omit' })"
    "  .then((response) => response.json())"
    "  .then((body) => { if (body && body.ok === true) location.replace(next.href); });"
    "</script></body></html>";

/* "<CLOCK_MONOTONIC ns> <name> [address]" appended to the timeline file. */
static void mark(const char *name, const char *address) {
  static const char *path;
  static gboolean read;
  if (!read) path = getenv("TOVRA_TIMELINE"), read = TRUE;
  if (!path || !*path) return;
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  FILE *file = fopen(path, "a");
  if (!file) return;
  fprintf(file, "%lld %s%s%s\n", (long long)now.tv_sec * 1000000000LL + now.tv_nsec, name,
          address ? " " : "", address ? address : "");
  fclose(file);
}

/* The label is the view's: "titlebar" or "main", as in tovra. A load's
 * start names the address its navigation asked for: the view's own address
 * is still the old page's when a page navigates itself. */
static void mark_view(const char *label, const char *event, const char *address) {
  gchar *name = g_strdup_printf("%s %s", label, event);
  mark(name, address);
  g_free(name);
}

static void on_load_changed(WebKitWebView *view, WebKitLoadEvent event, gpointer label) {
  if (event == WEBKIT_LOAD_STARTED) {
    const char *asked = g_object_get_data(G_OBJECT(view), "asked");
    mark_view(label, "load started", asked ? asked : webkit_web_view_get_uri(view));
    g_object_set_data(G_OBJECT(view), "asked", NULL);
  }
  if (event == WEBKIT_LOAD_COMMITTED) mark_view(label, "load committed", webkit_web_view_get_uri(view));
  if (event == WEBKIT_LOAD_FINISHED) mark_view(label, "load finished", webkit_web_view_get_uri(view));
}

static gboolean on_decide_policy(WebKitWebView *view, WebKitPolicyDecision *decision,
                                 WebKitPolicyDecisionType type, gpointer label) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    WebKitNavigationAction *action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char *address = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    g_object_set_data_full(G_OBJECT(view), "asked", g_strdup(address), g_free);
    mark_view(label, "navigation asked", address);
  } else if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    WebKitResponsePolicyDecision *response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    if (webkit_response_policy_decision_is_main_frame_main_resource(response))
      mark_view(label, "response", webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response)));
  }
  return FALSE;
}

static void on_web_process(WebKitWebContext *context, gpointer unused) {
  (void)context, (void)unused;
  mark("web process launching", NULL);
}

static gboolean on_first(GtkWidget *window, gpointer event, gpointer name) {
  (void)event;
  mark(name, NULL);
  g_signal_handlers_disconnect_matched(window, G_SIGNAL_MATCH_DATA, 0, 0, NULL, NULL, name);
  return FALSE;
}

static GtkWidget *new_view(WebKitWebContext *context, const char *label) {
  GtkWidget *view = webkit_web_view_new_with_context(context);
  mark_view("view created", label, NULL);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), (gpointer)label);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), (gpointer)label);
  return view;
}

static void serve_page(WebKitURISchemeRequest *request, gpointer unused) {
  (void)unused;
  gboolean start = g_strcmp0(webkit_uri_scheme_request_get_path(request), "/start") == 0;
  const char *page = start ? start_page : titlebar_page;
  gsize size = start ? sizeof start_page - 1 : sizeof titlebar_page - 1;
  GInputStream *stream = g_memory_input_stream_new_from_data(page, size, NULL);
  webkit_uri_scheme_request_finish(request, stream, size, "text/html");
  g_object_unref(stream);
}

int main(int argc, char **argv) {
  mark("main entered", NULL);
  gboolean local_start = argc == 3 && strcmp(argv[1], "--local-start") == 0;
  if (argc != 2 && !local_start) {
    g_printerr("usage: %s [--local-start] ADDRESS\n", argv[0]);
    return 2;
  }
  const char *address = argv[argc - 1];
  gtk_init(&argc, &argv);
  mark("toolkit ready", NULL);

  WebKitWebContext *context = webkit_web_context_get_default();
  webkit_web_context_register_uri_scheme(context, "floor", serve_page, NULL, NULL);
  /* As tovra's own scheme: its start page may fetch from the web app. */
  WebKitSecurityManager *security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "floor");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "floor");
  mark("web context created", NULL);
  g_signal_connect(context, "initialize-web-extensions", G_CALLBACK(on_web_process), NULL);

  GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Floor");
  gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
  gtk_window_set_default_size(GTK_WINDOW(window), 1440, 900);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  g_signal_connect(window, "map-event", G_CALLBACK(on_first), "window mapped");
  g_signal_connect(window, "draw", G_CALLBACK(on_first), "window drawn");

  GtkWidget *box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  GtkWidget *titlebar = new_view(context, "titlebar");
  gtk_widget_set_size_request(titlebar, -1, 32);
  GtkWidget *content = new_view(context, "main");
  gtk_box_pack_start(GTK_BOX(box), titlebar, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), content, TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(window), box);

  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(titlebar), "floor://titlebar/");
  if (local_start) {
    gchar *escaped = g_uri_escape_string(address, NULL, FALSE);
    gchar *start = g_strconcat("floor://start/start#", escaped, NULL);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(content), start);
    g_free(start);
    g_free(escaped);
  } else {
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(content), address);
  }
  gtk_widget_show_all(window);
  gtk_widget_grab_focus(content);
  gtk_main();
  return 0;
}

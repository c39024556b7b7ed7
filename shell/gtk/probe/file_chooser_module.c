/* A GTK module for the end-to-end tests only (loaded through GTK_MODULES):
 * answers every file chooser dialog the program shows as a person would,
 * with the paths listed one per line in the file that TOVRA_TEST_CHOICES
 * names (none: Cancel), once the dialog has selected them all. They are all
 * in one folder; several are picked by selecting all of it, which the test
 * makes hold just those (selecting one path after another keeps the last). Before answering it writes what the dialog asks for
 * as one line on standard error: "[test] file chooser: title=... action=open
 * multiple=1 filter=txt:1,png:0". The program itself never does this. */
#include <gtk/gtk.h>
#include <stdio.h>
#include <string.h>

typedef struct {
  GtkFileChooser* chooser;
  GSList* wanted; /* paths, owned */
  int turns;
} Answer;

static gboolean filter_takes(GtkFileFilter* filter, const char* name, const char* mime) {
  GtkFileFilterInfo info = {GTK_FILE_FILTER_DISPLAY_NAME | GTK_FILE_FILTER_MIME_TYPE, NULL, NULL, name, mime};
  return gtk_file_filter_filter(filter, &info);
}

static gboolean same_paths(GSList* chosen, GSList* wanted) {
  if (g_slist_length(chosen) != g_slist_length(wanted)) return FALSE;
  for (GSList* path = wanted; path; path = path->next)
    if (!g_slist_find_custom(chosen, path->data, (GCompareFunc)strcmp)) return FALSE;
  return TRUE;
}

/* Opens the folder of the wanted paths, then selects them there. */
static void select_in_their_folder(Answer* answer) {
  gchar* folder = g_path_get_dirname(answer->wanted->data);
  gchar* current = gtk_file_chooser_get_current_folder(answer->chooser);
  if (g_strcmp0(folder, current) != 0) {
    gtk_file_chooser_set_current_folder(answer->chooser, folder);
  } else if (answer->wanted->next) {
    gtk_file_chooser_select_all(answer->chooser);
  } else {
    gtk_file_chooser_select_filename(answer->chooser, answer->wanted->data);
  }
  g_free(current);
  g_free(folder);
}

/* The chooser reads folders in the background: the selection holds once
 * the folder is read. */
static gboolean answer_when_selected(gpointer data) {
  Answer* answer = data;
  GSList* chosen = gtk_file_chooser_get_filenames(answer->chooser);
  gboolean ready = answer->wanted && same_paths(chosen, answer->wanted);
  g_slist_free_full(chosen, g_free);
  if (!ready && answer->wanted && ++answer->turns < 200) {
    select_in_their_folder(answer);
    return G_SOURCE_CONTINUE;
  }
  if (!ready && answer->wanted) fprintf(stderr, "[test] file chooser answer: could not select the paths\n");
  gtk_dialog_response(GTK_DIALOG(answer->chooser), ready ? GTK_RESPONSE_ACCEPT : GTK_RESPONSE_CANCEL);
  g_slist_free_full(answer->wanted, g_free);
  g_object_unref(answer->chooser);
  g_free(answer);
  return G_SOURCE_REMOVE;
}

static GSList* read_choices(void) {
  const char* list = g_getenv("TOVRA_TEST_CHOICES");
  gchar* text = NULL;
  GSList* paths = NULL;
  if (!list || !g_file_get_contents(list, &text, NULL, NULL)) return NULL;
  gchar** lines = g_strsplit(text, "\n", -1);
  for (gchar** line = lines; *line; ++line)
    if (**line) paths = g_slist_append(paths, g_strdup(*line));
  g_strfreev(lines);
  g_free(text);
  return paths;
}

static gboolean on_map(GSignalInvocationHint* hint, guint n_values, const GValue* values, gpointer data) {
  (void)hint;
  (void)n_values;
  (void)data;
  GObject* object = g_value_get_object(&values[0]);
  if (!GTK_IS_FILE_CHOOSER_DIALOG(object)) return TRUE;
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(object);
  GtkFileFilter* filter = gtk_file_chooser_get_filter(chooser);
  GtkFileChooserAction action = gtk_file_chooser_get_action(chooser);
  fprintf(stderr, "[test] file chooser: title=%s action=%s multiple=%d filter=%s\n",
          gtk_window_get_title(GTK_WINDOW(object)),
          action == GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER ? "select-folder"
          : action == GTK_FILE_CHOOSER_ACTION_OPEN        ? "open"
                                                          : "other",
          gtk_file_chooser_get_select_multiple(chooser),
          !filter ? "none"
          : filter_takes(filter, "a.txt", "text/plain")
              ? (filter_takes(filter, "b.png", "image/png") ? "txt:1,png:1" : "txt:1,png:0")
              : (filter_takes(filter, "b.png", "image/png") ? "txt:0,png:1" : "txt:0,png:0"));
  fflush(stderr);
  Answer* answer = g_new0(Answer, 1);
  answer->chooser = g_object_ref(chooser);
  answer->wanted = read_choices();
  if (answer->wanted) select_in_their_folder(answer);
  g_timeout_add(50, answer_when_selected, answer);
  return TRUE; /* stay for the next dialog */
}

G_MODULE_EXPORT void gtk_module_init(gint* argc, gchar*** argv);

G_MODULE_EXPORT void gtk_module_init(gint* argc, gchar*** argv) {
  (void)argc;
  (void)argv;
  g_type_class_ref(GTK_TYPE_WIDGET); /* kept: the hook needs the class for the life of the process */
  g_signal_add_emission_hook(g_signal_lookup("map", GTK_TYPE_WIDGET), 0, on_map, NULL, NULL);
}

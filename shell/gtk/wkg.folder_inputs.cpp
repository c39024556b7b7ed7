// The folder inputs' script, and the folder chooser that answers their clicks.
#include "wkg.folder_inputs.h"

#include <algorithm>

#include "gtk.ptr.h"
#include "wkg.user_scripts.h"

namespace tovra::shell::gtk {
namespace {

constexpr const char* kWorld = "tovra-folders";
constexpr const char* kHandler = "tovraFolder";

// Every frame, in its own world: the page can neither call the handler nor
// hide a click from it (the listener comes first, in the capture phase).
// Clicks by the user, on a label, by a key and by the page's own `click()`
// all reach an input as a click event.
constexpr const char* kScript = R"JS((() => {
  'use strict';
  const handler = window.webkit.messageHandlers.tovraFolder;
  addEventListener('click', (event) => {
    const input = event.composedPath()[0];
    if (!(input instanceof HTMLInputElement) || input.type !== 'file' || !input.webkitdirectory || input.disabled)
      return;
    const id = Math.random();
    handler.postMessage({ id, done: false });
    // The chooser request, if the click makes one, has left before this runs.
    setTimeout(() => handler.postMessage({ id, done: true }), 0);
  }, true);
})();)JS";

struct Pick {
  GObjectPtr<WebKitFileChooserRequest> request;
  GObjectPtr<GtkFileChooserNative> chooser;
};

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* pick = static_cast<Pick*>(data);
  GCharPtr folder(response == GTK_RESPONSE_ACCEPT ? gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog)) : nullptr);
  if (folder) {
    const gchar* const files[] = {folder.get(), nullptr};
    webkit_file_chooser_request_select_files(pick->request.get(), files);
  } else {
    webkit_file_chooser_request_cancel(pick->request.get());
  }
  delete pick;
}

}  // namespace

FolderInputs::FolderInputs(WebKitWebView* view, WebKitUserContentManager* manager, GtkWindow* parent)
    : view_(view), manager_(manager), parent_(parent) {
  webkit_user_content_manager_register_script_message_handler_in_world(manager_, kHandler, kWorld);
  g_signal_connect(manager_, "script-message-received::tovraFolder", G_CALLBACK(on_message), this);
  add_every_frame_script(manager_, kScript, kWorld);
  g_signal_connect(view_, "run-file-chooser", G_CALLBACK(on_run_file_chooser), this);
}

FolderInputs::~FolderInputs() {
  g_signal_handlers_disconnect_by_data(manager_, this);
  g_signal_handlers_disconnect_by_data(view_, this);
}

void FolderInputs::on_message(WebKitUserContentManager*, WebKitJavascriptResult* message, gpointer data) {
  auto* self = static_cast<FolderInputs*>(data);
  JSCValue* value = webkit_javascript_result_get_js_value(message);
  if (!jsc_value_is_object(value)) return;
  auto id_value = adopt(jsc_value_object_get_property(value, "id"));
  auto done_value = adopt(jsc_value_object_get_property(value, "done"));
  if (!id_value || !jsc_value_is_number(id_value.get())) return;
  const double id = jsc_value_to_double(id_value.get());
  if (done_value && jsc_value_to_boolean(done_value.get())) {
    std::erase(self->clicks_, id);
    return;
  }
  self->clicks_.push_back(id);
  // Clicks whose end never came (a frame that went away meanwhile) are few.
  while (self->clicks_.size() > 16) self->clicks_.pop_front();
}

gboolean FolderInputs::on_run_file_chooser(WebKitWebView*, WebKitFileChooserRequest* request, gpointer data) {
  auto* self = static_cast<FolderInputs*>(data);
  if (self->clicks_.empty()) return FALSE;  // WebKit's own chooser for files
  self->clicks_.pop_front();
  auto* pick = new Pick{retain(request),
                        adopt(gtk_file_chooser_native_new("Elegir una carpeta", self->parent_,
                                                          GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "_Elegir",
                                                          "_Cancelar"))};
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(pick->chooser.get()), TRUE);
  g_signal_connect(pick->chooser.get(), "response", G_CALLBACK(on_response), pick);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(pick->chooser.get()));
  return TRUE;
}

}  // namespace tovra::shell::gtk

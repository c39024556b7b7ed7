// One dialog per request; nothing of the answer is kept once it is given.
#include "gtk.permission_dialog.h"

#include <memory>

namespace tovra::shell::gtk {
namespace {

struct Question {
  std::function<void(bool)> answered;
  void answer(bool allowed) {
    if (!answered) return;
    auto call = std::move(answered);
    answered = nullptr;
    call(allowed);
  }
};

}  // namespace

void ask_permission(GtkWindow* parent, const FeaturePrompt& prompt, std::function<void(bool allowed)> answered) {
  GtkWidget* dialog = gtk_message_dialog_new(parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                             GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s", prompt.message.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), prompt.message.c_str());
  gtk_dialog_add_button(GTK_DIALOG(dialog), prompt.deny_label.c_str(), GTK_RESPONSE_REJECT);
  gtk_dialog_add_button(GTK_DIALOG(dialog), prompt.allow_label.c_str(), GTK_RESPONSE_ACCEPT);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_REJECT);

  auto* question = new Question{std::move(answered)};
  g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* d, gint response, gpointer q) {
                     static_cast<Question*>(q)->answer(response == GTK_RESPONSE_ACCEPT);
                     gtk_widget_destroy(GTK_WIDGET(d));
                   }),
                   question);
  // Destroyed without an answer (its window went first): refused.
  g_signal_connect(dialog, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer q) {
                     auto* owned = static_cast<Question*>(q);
                     owned->answer(false);
                     delete owned;
                   }),
                   question);
  gtk_window_present(GTK_WINDOW(dialog));
}

}  // namespace tovra::shell::gtk

// The small native question a page's request for a device puts to the user.
#pragma once

#include <gtk/gtk.h>

#include <functional>

#include "tovra/shell/features.h"

namespace tovra::shell::gtk {

// Shows `prompt` in a modal dialog over `parent` (titled with the question,
// so that the desktop's window list names it) and calls `answered` once:
// true for the allow button, false for the other one, for Escape, for closing
// the dialog and for the end of `parent`. The refusal is the default button.
// Returns at once; the answer comes from the event loop.
void ask_permission(GtkWindow* parent, const FeaturePrompt& prompt, std::function<void(bool allowed)> answered);

}  // namespace tovra::shell::gtk

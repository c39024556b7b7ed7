// A stand-in for the system's toast notifications (Wine has none), held to
// their documented contract: the content is an XML document that must be
// well-formed (read here with the system's XmlLite), a desktop program's
// notifier is made for its application identifier, and the system shows a
// toast only for an identifier a Start-menu shortcut carries (otherwise
// Show fails with "element not found").
#pragma once

#include <set>
#include <string>
#include <vector>

#include "win32.toast.h"

namespace tovra::shell::win32::fake_toasts {

struct Shown {
  std::string app_id;
  std::string binding_template;    // the binding element's template attribute
  std::vector<std::string> texts;  // its text elements, decoded, in order
};

// The activation to hand to use_toast_system.
ToastSystem system();

// The identifiers that a shortcut carries (by default, com.tovra.desktop).
std::set<std::string>& registered();
// The toasts shown so far.
std::vector<Shown>& shown();

}  // namespace tovra::shell::win32::fake_toasts

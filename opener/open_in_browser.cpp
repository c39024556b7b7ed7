// Hands addresses to the desktop's default handlers, and only safe ones.
#include "opener/open_in_browser.h"

#include <string>

#include "tovra/diagnostics.h"
#include "tovra/shell/services.h"

namespace tovra::opener {

bool may_leave_the_window(const url::Url& address) {
  auto scheme = address.scheme();
  return scheme == "http" || scheme == "https" || scheme == "mailto" || scheme == "tel";
}

void open_in_browser(shell::App& app, std::string_view address) {
  std::string copy(address);
  // Judged on the parsed form, so that "FILE:" or stray spaces change nothing.
  auto parsed = url::Url::parse(copy);
  if (!parsed) {
    diagnostic("will not open an address that does not parse: " + parsed.error());
    return;
  }
  if (!may_leave_the_window(*parsed)) {
    diagnostic("will not open a " + std::string(parsed->scheme()) + ": address outside the window");
    return;
  }
  auto* opener = app.service<shell::Opener>();
  if (!opener) {
    diagnostic("could not open " + copy + ": no opener service");
    return;
  }
  if (auto opened = opener->open(copy); !opened)
    diagnostic("could not open " + copy + ": " + opened.error());
}

}  // namespace tovra::opener

// Hands an address to the system's default handler for its scheme with
// ShellExecuteExW and the verb "open". Only the schemes the program lets
// leave its window get there: handed a file: or a program's path, the same
// call would run it. The launch runs from the message loop, after the
// caller has returned: callers are engine event handlers (a navigation the
// program cancels), inside which nothing may wait, and ShellExecuteExW can
// run a message loop of its own and take seconds.
#include "win32.opener.h"

#include <windows.h>
#include <shellapi.h>

#include <cstdio>

#include "tovra/url/external_handler.h"
#include "tovra/url/url.h"
#include "win32.tasks.h"
#include "win32.text.h"

namespace tovra::shell::win32 {
namespace {

bool allowed_scheme(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "mailto" || scheme == "tel";
}

Status shell_open(const std::string& address) {
  const std::wstring target = wide(address);
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  info.lpVerb = L"open";
  info.lpFile = target.c_str();
  info.nShow = SW_SHOWNORMAL;
  if (!ShellExecuteExW(&info)) return fail(system_error("no application opened " + address));
  return {};
}

class Win32Opener final : public Opener {
 public:
  explicit Win32Opener(Launch launch) : launch_(std::move(launch)) {}

  Status initialize(App&, const LaunchContext&) override { return {}; }

  Status open(std::string_view address) override {
    auto parsed = url::Url::parse(address);
    if (!parsed) return fail("not an address: " + parsed.error());
    if (!allowed_scheme(parsed->scheme()))
      return fail("addresses of the " + std::string(parsed->scheme()) + ": scheme are not opened");
    // The serialized form, escaped for the handler's command line
    // ("program" "%1"): what was judged is what is opened. Its failure comes
    // after the caller has returned, so it is reported here.
    post_task([launch = launch_, target = url::escape_for_external_handler(parsed->href())] {
      if (auto launched = launch(target); !launched)
        std::fprintf(stderr, "[desktop] could not open %s: %s\n", target.c_str(), launched.error().c_str());
    });
    return {};
  }

 private:
  Launch launch_;
};

}  // namespace

std::unique_ptr<Opener> make_opener(Launch launch) { return std::make_unique<Win32Opener>(std::move(launch)); }

}  // namespace tovra::shell::win32

namespace tovra::shell {
std::unique_ptr<Opener> make_opener() { return win32::make_opener(&win32::shell_open); }
}  // namespace tovra::shell

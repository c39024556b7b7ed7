// Hands an address to the system's default handler for its scheme with
// ShellExecuteExW and the verb "open". Only the schemes the program lets
// leave its window get there: handed a file: or a program's path, the same
// call would run it.
#include <windows.h>
#include <shellapi.h>

#include "tovra/shell/services.h"
#include "tovra/url/external_handler.h"
#include "tovra/url/url.h"
#include "win32.text.h"

namespace tovra::shell::win32 {
namespace {

bool allowed_scheme(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "mailto" || scheme == "tel";
}

class Win32Opener final : public Opener {
 public:
  Status initialize(App&, const LaunchContext&) override { return {}; }

  Status open(std::string_view address) override {
    auto parsed = url::Url::parse(address);
    if (!parsed) return fail("not an address: " + parsed.error());
    if (!allowed_scheme(parsed->scheme()))
      return fail("addresses of the " + std::string(parsed->scheme()) + ": scheme are not opened");
    // The serialized form: what was judged is what is opened, escaped for
    // the handler's command line ("program" "%1").
    const std::wstring target = wide(url::escape_for_external_handler(parsed->href()));
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"open";
    info.lpFile = target.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExW(&info)) return fail(system_error("no application opened " + parsed->href()));
    return {};
  }
};

}  // namespace
}  // namespace tovra::shell::win32

namespace tovra::shell {
std::unique_ptr<Opener> make_opener() { return std::make_unique<win32::Win32Opener>(); }
}  // namespace tovra::shell

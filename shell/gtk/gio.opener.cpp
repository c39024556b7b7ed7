// Hands an address to the desktop's default handler for its scheme through
// GIO. The handler's desktop entry turns it into a command line, so it leaves
// escaped for one.
#include <gio/gio.h>
#include <gtk/gtk.h>

#include "gtk.ptr.h"
#include "wkg.paint.h"
#include "tovra/shell/services.h"
#include "tovra/url/external_handler.h"

namespace tovra::shell::gtk {
namespace {

class GioOpener final : public Opener {
 public:
  Status initialize(App&, const LaunchContext&) override { return {}; }

  Status open(std::string_view address) override {
    const std::string uri = url::escape_for_external_handler(address);
    // With a display, the launch context carries the startup notification
    // that lets the browser come to the front.
    GObjectPtr<GAppLaunchContext> context;
    if (GdkDisplay* display = gdk_display_get_default())
      context = adopt(G_APP_LAUNCH_CONTEXT(gdk_display_get_app_launch_context(display)));
    if (painting_chosen_here()) {
      if (!context) context = adopt(g_app_launch_context_new());
      g_app_launch_context_unsetenv(context.get(), kCpuPaintingVariable);
    }
    GErrorPtr error;
    if (!g_app_info_launch_default_for_uri(uri.c_str(), context.get(), out(error)))
      return fail(error ? error->message : "no application opens " + uri);
    return {};
  }
};

}  // namespace
}  // namespace tovra::shell::gtk

namespace tovra::shell {
std::unique_ptr<Opener> make_opener() { return std::make_unique<gtk::GioOpener>(); }
}  // namespace tovra::shell

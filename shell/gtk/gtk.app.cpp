// build_and_run on GTK: the application's life from the services'
// initialization to the end of the event loop.
#include "gtk.app.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdio>
#include <cstdlib>

#include "gtk.application.h"
#include "gtk.end_signals.h"
#include "gtk.launch_arguments.h"
#include "gtk.single_instance.h"
#include "wkg.context.h"
#include "wkg.download.h"
#include "wkg.paint.h"
#include "tovra/timeline.h"
#include "wkg.timeline.h"

namespace tovra::shell::gtk {
namespace {

bool has_instance_guard(const AppParts& parts) {
  for (const auto& service : parts.services)
    if (dynamic_cast<const GtkSingleInstanceGuard*>(service.get())) return true;
  return false;
}

void set_default_icon(const Icon& icon) {
  if (icon.width == 0 || icon.height == 0 || icon.rgba.size() != std::size_t{icon.width} * icon.height * 4) return;
  GBytesPtr bytes(g_bytes_new(icon.rgba.data(), icon.rgba.size()));
  auto pixbuf = adopt(gdk_pixbuf_new_from_bytes(bytes.get(), GDK_COLORSPACE_RGB, TRUE, 8,
                                                static_cast<int>(icon.width), static_cast<int>(icon.height),
                                                static_cast<int>(icon.width * 4)));
  gtk_window_set_default_icon(pixbuf.get());
}

[[noreturn]] void exit_process(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
  std::exit(status);
}

}  // namespace

GtkShellApp::GtkShellApp(AppParts parts, AppIdentity identity, LaunchContext launch)
    : parts_(std::move(parts)), identity_(std::move(identity)), launch_(std::move(launch)) {
  if (launch_.arguments.empty()) launch_.arguments.push_back(identity_.product_name);
}

GtkShellApp::~GtkShellApp() {
  views_.clear();
  windows_.clear();
  if (application_) g_signal_handlers_disconnect_by_data(application_.get(), this);
}

void GtkShellApp::make_application(bool unique) {
  if (application_) g_signal_handlers_disconnect_by_data(application_.get(), this);
  auto flags = static_cast<GApplicationFlags>(G_APPLICATION_HANDLES_COMMAND_LINE |
                                              (unique ? 0 : G_APPLICATION_NON_UNIQUE));
  application_ = adopt(new_shell_application(identity_.identifier.c_str(), flags));
  // Notifications of the pages are sent through the default application.
  g_application_set_default(application_.get());
  g_signal_connect(application_.get(), "startup", G_CALLBACK(on_startup), this);
  g_signal_connect(application_.get(), "command-line", G_CALLBACK(on_command_line), this);
}

void GtkShellApp::become_ordinary_instance() { make_application(false); }

Result<int> GtkShellApp::run() {
  if (!g_application_id_is_valid(identity_.identifier.c_str()))
    return fail("\"" + identity_.identifier + "\" is not a valid application identifier");
  g_set_application_name(identity_.product_name.c_str());
  make_application(has_instance_guard(parts_));

  for (auto& service : parts_.services) {
    if (auto status = service->initialize(*this, launch_); !status)
      return fail("a service failed to start: " + status.error());
  }

  // After the services: a later launch that handed over has ended by now,
  // as before, whatever it was sent.
  take_end_signals([this] { end_on_request(); });

  int status = run_with_arguments(application(), launch_.arguments);

  for (auto& service : parts_.services) service->exiting(*this);
  return status;
}

void GtkShellApp::on_startup(GApplication*, gpointer data) {
  auto* self = static_cast<GtkShellApp*>(data);
  if (self->identity_.default_icon) set_default_icon(*self->identity_.default_icon);
}

gint GtkShellApp::on_command_line(GApplication* application, GApplicationCommandLine* command_line, gpointer data) {
  auto* self = static_cast<GtkShellApp*>(data);
  if (!g_application_command_line_get_is_remote(command_line)) {
    // Our own launch: its arguments reached the services at initialization.
    // The setup step runs once the loop turns, before any user event.
    if (!self->setup_scheduled_) {
      self->setup_scheduled_ = true;
      g_application_hold(application);
      g_idle_add_full(
          G_PRIORITY_HIGH,
          [](gpointer app) -> gboolean {
            static_cast<GtkShellApp*>(app)->run_setup();
            return G_SOURCE_REMOVE;
          },
          self, nullptr);
    }
    return 0;
  }
  LaunchContext later;
  later.arguments = launch_arguments(command_line);
  if (const char* cwd = g_application_command_line_get_cwd(command_line)) later.working_directory = cwd;
  if (self->later_launch_) self->later_launch_(later);
  return 0;
}

void GtkShellApp::run_setup() {
  timeline_mark("setup started");
  setup_ = Setup::running;
  Status status = parts_.setup ? parts_.setup(*this) : Status{};
  setup_ = Setup::done;
  if (!status) {
    std::fprintf(stderr, "error while setting up %s: %s\n", identity_.product_name.c_str(), status.error().c_str());
    exit_process(EXIT_FAILURE);
  }
  // From here on the windows keep the application alive; it ends with the last.
  g_application_release(application());
  if (end_requested_) end_on_request();
}

void GtkShellApp::end_on_request() {
  // A loop the setup step turns itself must not take its window away half-built.
  if (setup_ == Setup::running) {
    end_requested_ = true;
    return;
  }
  bool closing = false;
  if (setup_ == Setup::done) {
    for (auto& w : windows_) {
      if (w->destroyed()) continue;
      (void)w->close();
      closing = true;
    }
  }
  // No window to wait for: before the setup step, or all closed already.
  if (!closing) {
    g_application_quit(application());
    return;
  }
  // A window that never reached the screen takes no close request; the loop
  // ends all the same, and what still exists is saved as it stands.
  g_timeout_add_seconds(
      3,
      [](gpointer app) -> gboolean {
        g_application_quit(G_APPLICATION(app));
        return G_SOURCE_REMOVE;
      },
      application());
}

Window* GtkShellApp::window(std::string_view label) {
  for (auto& w : windows_)
    if (w->label() == label && !w->destroyed()) return w.get();
  return nullptr;
}

WebView* GtkShellApp::webview(std::string_view label) {
  for (auto& v : views_)
    if (v->label() == label && !v->gone()) return v.get();
  return nullptr;
}

Result<Window*> GtkShellApp::create_window(const WindowOptions& options) {
  if (!setup_scheduled_) return fail("windows can be created once the event loop runs");
  if (window(options.label)) return fail("a window labelled \"" + options.label + "\" exists already");
  auto created = std::make_unique<GtkShellWindow>(options);
  add_application_window(application(), created->gtk_window());
  GtkShellWindow* w = created.get();
  windows_.push_back(std::move(created));
  for (auto& service : parts_.services) service->window_created(*this, *w);
  // After the restore, so that a window without a saved place is centred
  // with its restored size rather than the size it was created with.
  if (options.visible && !w->destroyed()) gtk_widget_show(GTK_WIDGET(w->gtk_window()));
  return static_cast<Window*>(w);
}

Result<WebView*> GtkShellApp::add_webview(Window& window, const WebViewOptions& options) {
  auto* host = dynamic_cast<GtkShellWindow*>(&window);
  if (!host || host->destroyed()) return fail("the window for view \"" + options.label + "\" is not open");
  if (webview(options.label)) return fail("a view labelled \"" + options.label + "\" exists already");
  WebKitWebView* leader = nullptr;
  if (!options.first_page_after.empty())
    if (auto* other = dynamic_cast<WkgWebView*>(webview(options.first_page_after))) leader = other->web_view();
  views_.push_back(std::make_unique<WkgWebView>(
      web_context(), *host, options, [this](const InvokeRequest& request) { return dispatch(request); }, leader));
  return static_cast<WebView*>(views_.back().get());
}

WebKitWebContext* GtkShellApp::web_context() {
  if (!context_) {
    context_ = make_web_context(per_user_directories(identity_.identifier), &parts_.local_pages);
    watch_downloads(context_.get(), [this] { return application(); });
    watch_context_timeline(context_.get());
  }
  return context_.get();
}

Result<std::string> GtkShellApp::dispatch(const InvokeRequest& request) {
  if (!parts_.command_handler) return fail("the command " + request.command + " is not allowed");
  return parts_.command_handler(*this, request);
}

Error run_application(AppBuilder builder, const AppIdentity& identity, const LaunchContext& launch) {
  choose_painting();  // while the process has one thread
  // The application lives until the process ends: handlers hold references
  // into it, so it is never destroyed once the loop has run.
  auto* app = new GtkShellApp(std::move(builder).take(), identity, launch);
  Result<int> status = app->run();
  if (!status) {
    Error error{status.error()};
    delete app;
    return error;
  }
  exit_process(*status);
}

}  // namespace tovra::shell::gtk

namespace tovra::shell {
Error build_and_run(AppBuilder builder, const AppIdentity& identity, const LaunchContext& launch) {
  return gtk::run_application(std::move(builder), identity, launch);
}
}  // namespace tovra::shell

#include "gtk.application.h"

#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

#include "gtk.launch_arguments.h"
#include "tovra/timeline.h"

namespace {

constexpr const char* kStartupIdKey = "desktop-startup-id";

struct ShellApplication {
  GApplication parent;
};
struct ShellApplicationClass {
  GApplicationClass parent_class;
};

G_DEFINE_TYPE(ShellApplication, shell_application, G_TYPE_APPLICATION)

void shell_application_init(ShellApplication*) {}

void shell_application_startup(GApplication* application) {
  G_APPLICATION_CLASS(shell_application_parent_class)->startup(application);
  gtk_init(nullptr, nullptr);
  tovra::timeline_mark("toolkit ready");
}

// In a later launch: its arguments and the id its launcher gave it travel
// with its command line.
void shell_application_add_platform_data(GApplication* application, GVariantBuilder* builder) {
  G_APPLICATION_CLASS(shell_application_parent_class)->add_platform_data(application, builder);
  tovra::shell::gtk::add_launch_arguments(application, builder);
  const char* startup_id = g_getenv("DESKTOP_STARTUP_ID");
  if (startup_id && g_utf8_validate(startup_id, -1, nullptr))
    g_variant_builder_add(builder, "{sv}", kStartupIdKey, g_variant_new_string(startup_id));
}

// In the running instance, before a command line is handled: the display
// uses the id (or none) for the windows that command line presents.
void shell_application_before_emit(GApplication* application, GVariant* platform_data) {
  G_APPLICATION_CLASS(shell_application_parent_class)->before_emit(application, platform_data);
  const char* startup_id = nullptr;
  g_variant_lookup(platform_data, kStartupIdKey, "&s", &startup_id);
  GdkDisplay* display = gdk_display_get_default();
#ifdef GDK_WINDOWING_X11
  if (GDK_IS_X11_DISPLAY(display)) gdk_x11_display_set_startup_notification_id(display, startup_id);
#endif
#ifdef GDK_WINDOWING_WAYLAND
  if (GDK_IS_WAYLAND_DISPLAY(display)) gdk_wayland_display_set_startup_notification_id(display, startup_id);
#endif
  (void)display;
}

void shell_application_class_init(ShellApplicationClass* klass) {
  auto* application_class = G_APPLICATION_CLASS(klass);
  application_class->startup = shell_application_startup;
  application_class->add_platform_data = shell_application_add_platform_data;
  application_class->before_emit = shell_application_before_emit;
}

}  // namespace

namespace tovra::shell::gtk {

GApplication* new_shell_application(const char* identifier, GApplicationFlags flags) {
  return G_APPLICATION(
      g_object_new(shell_application_get_type(), "application-id", identifier, "flags", flags, nullptr));
}

void add_application_window(GApplication* application, GtkWindow* window) {
  g_application_hold(application);
  g_signal_connect(window, "destroy",
                   G_CALLBACK(+[](GtkWidget*, gpointer owner) { g_application_release(G_APPLICATION(owner)); }),
                   application);

  auto on_realize = +[](GtkWidget* widget, gpointer owner) {
    const char* identifier = g_application_get_application_id(G_APPLICATION(owner));
    GdkWindow* surface = gtk_widget_get_window(widget);
    if (!identifier || !surface) return;
#ifdef GDK_WINDOWING_X11
    if (GDK_IS_X11_WINDOW(surface)) gdk_x11_window_set_utf8_property(surface, "_GTK_APPLICATION_ID", identifier);
#endif
#ifdef GDK_WINDOWING_WAYLAND
    // Before the surface is mapped, so that it becomes the surface's app id.
    if (GDK_IS_WAYLAND_WINDOW(surface))
      gdk_wayland_window_set_dbus_properties_libgtk_only(surface, identifier, nullptr, nullptr, nullptr, nullptr,
                                                         nullptr);
#endif
  };
  g_signal_connect(window, "realize", G_CALLBACK(on_realize), application);
}

}  // namespace tovra::shell::gtk

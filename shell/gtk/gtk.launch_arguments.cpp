// The launch's arguments travel as an array of byte strings ("aay"), so that
// empty arguments and arguments that are not UTF-8 arrive unchanged.
#include "gtk.launch_arguments.h"

#include "gtk.ptr.h"

namespace tovra::shell::gtk {
namespace {

constexpr const char* kArgumentsKey = "tovra-arguments";

}  // namespace

int run_with_arguments(GApplication* application, const std::vector<std::string>& arguments) {
  std::vector<const char*> argv;
  for (const auto& argument : arguments) argv.push_back(argument.c_str());
  GVariant* kept = g_variant_ref_sink(g_variant_new_bytestring_array(argv.data(), static_cast<gssize>(argv.size())));
  g_object_set_data_full(G_OBJECT(application), kArgumentsKey, kept, reinterpret_cast<GDestroyNotify>(g_variant_unref));

  std::string name = arguments.empty() ? std::string() : arguments.front();
  char* only_name[] = {name.data(), nullptr};
  return g_application_run(application, 1, only_name);
}

void add_launch_arguments(GApplication* application, GVariantBuilder* platform_data) {
  if (auto* kept = static_cast<GVariant*>(g_object_get_data(G_OBJECT(application), kArgumentsKey)))
    g_variant_builder_add(platform_data, "{sv}", kArgumentsKey, kept);
}

std::vector<std::string> launch_arguments(GApplicationCommandLine* command_line) {
  std::vector<std::string> arguments;
  GVariantPtr platform_data(g_application_command_line_get_platform_data(command_line));
  GVariantPtr carried(platform_data ? g_variant_lookup_value(platform_data.get(), kArgumentsKey,
                                                             G_VARIANT_TYPE_BYTESTRING_ARRAY)
                                    : nullptr);
  if (carried) {
    gsize count = 0;
    // The array is ours to free; the strings point into the variant.
    std::unique_ptr<const gchar*, GFree> values(g_variant_get_bytestring_array(carried.get(), &count));
    for (gsize i = 0; i < count; ++i) arguments.emplace_back(values.get()[i]);
    return arguments;
  }
  int argc = 0;
  GStrvPtr argv(g_application_command_line_get_arguments(command_line, &argc));
  for (int i = 0; i < argc; ++i) arguments.emplace_back(argv.get()[i]);
  return arguments;
}

}  // namespace tovra::shell::gtk

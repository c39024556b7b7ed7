// Built like the program, with a web URL of its own: succeeds when it sees
// that URL (argument 1) and not the library's default (argument 2).
#include <cstdio>
#include <string_view>

#include "config/build_settings.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const std::string_view text = tovra::web_url_text();
  std::printf("web URL: %.*s\n", static_cast<int>(text.size()), text.data());
  return text == argv[1] && text != argv[2] ? 0 : 1;
}

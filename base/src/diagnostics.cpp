// Each line goes out in one write so that lines from different moments never mix.
#include "tovra/diagnostics.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace tovra {
namespace {

void write_line(std::string line) {
  line.push_back('\n');
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

void diagnostic(std::string_view line) { write_line("[desktop] " + std::string(line)); }

void fatal(std::string_view message) {
  write_line(std::string(message));
  std::exit(1);
}

}  // namespace tovra

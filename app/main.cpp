// The executable's entry point; everything else is in the program's library.
#include "app/run.h"
#include "tovra/timeline.h"

int main(int argc, char** argv) {
  tovra::timeline_mark("main entered");
  tovra::run(argc, argv);
}

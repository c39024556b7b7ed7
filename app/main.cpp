// The executable's entry point; everything else is in the program's library.
#include "app/run.h"

int main(int argc, char** argv) { tovra::run(argc, argv); }

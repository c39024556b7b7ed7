#!/bin/sh
# Stands in for the desktop's default handlers in the end-to-end tests:
# appends every address it is given to the file named first, one a line, and
# beside it ("<file>.env") the painting choice it inherited from the program.
record="$1"
shift
for address in "$@"; do
  printf '%s\n' "$address" >> "$record"
  printf '%s\n' "${WEBKIT_SKIA_ENABLE_CPU_RENDERING-unset}" >> "$record.env"
done

#!/bin/sh
# Stands in for the desktop's default handlers in the end-to-end tests:
# appends every address it is given to the file named first, one a line.
record="$1"
shift
for address in "$@"; do
  printf '%s\n' "$address" >> "$record"
done

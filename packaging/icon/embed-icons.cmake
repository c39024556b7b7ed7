# Turns the committed icon PNGs into a C++ source holding their raw RGBA
# pixels, so the executable needs no image decoder for its window icon.
# Run as: cmake -DCONVERT=... -DICON_DIR=... -DOUTPUT=... -DSIZES="16;24" -P embed-icons.cmake
cmake_minimum_required(VERSION 3.25)

set(body "")
set(table "")
foreach(size IN LISTS SIZES)
  set(png "${ICON_DIR}/${size}x${size}.png")
  set(raw "${OUTPUT}.${size}.rgba")
  execute_process(COMMAND "${CONVERT}" "${png}" -depth 8 "rgba:${raw}"
                  RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "could not read ${png}: ${errors}")
  endif()
  file(SIZE "${raw}" bytes)
  math(EXPR expected "${size} * ${size} * 4")
  if(NOT bytes EQUAL expected)
    message(FATAL_ERROR "${png} gave ${bytes} bytes of pixels, expected ${expected}")
  endif()
  file(READ "${raw}" hex HEX)
  file(REMOVE "${raw}")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," hex "${hex}")
  string(REGEX REPLACE "((0x..,){24})" "\\1\n" hex "${hex}")
  string(APPEND body "const std::uint8_t icon_${size}[] = {\n${hex}};\n\n")
  string(APPEND table "    {${size}, icon_${size}},\n")
endforeach()

file(WRITE "${OUTPUT}.tmp" "// Generated from packaging/icons/*.png by embed-icons.cmake; do not edit.
#include \"embedded_icons.h\"

namespace tovra::embedded_icons {
namespace {

${body}}  // namespace

std::span<const Image> images() {
  static const Image all[] = {
${table}  };
  return all;
}

}  // namespace tovra::embedded_icons
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")

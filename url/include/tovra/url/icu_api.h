// The entry points of ICU's C API that the program calls, found once: on
// Linux those of the linked library, on Windows those of the system's own
// icu.dll (Windows 10 version 1903 and later), loaded at first use. Callers
// go through the table, so the same code runs on both.
#pragma once

#include <unicode/uchar.h>
#include <unicode/uidna.h>

namespace tovra::icu {

struct Api {
  decltype(&uidna_openUTS46) open_uts46;
  decltype(&uidna_close) close_idna;
  decltype(&uidna_nameToASCII_UTF8) name_to_ascii_utf8;
  decltype(&u_charType) char_type;
  decltype(&u_hasBinaryProperty) has_binary_property;
};

// nullptr when the system has no usable ICU; then unavailable_reason() says why.
const Api* api();
const char* unavailable_reason();

}  // namespace tovra::icu

// Linux: the ICU the program is linked with.
#include "tovra/url/icu_api.h"

namespace tovra::icu {

const Api* api() {
  static const Api linked{&uidna_openUTS46, &uidna_close, &uidna_nameToASCII_UTF8, &u_charType,
                          &u_hasBinaryProperty};
  return &linked;
}

const char* unavailable_reason() { return ""; }

}  // namespace tovra::icu

// Windows: ICU's C API from the system's icu.dll, under its plain names. The
// library is taken from the system folder only, never from beside the
// executable or the working directory.
#include <windows.h>

#include "tovra/url/icu_api.h"

namespace tovra::icu {
namespace {

struct Loaded {
  Api api{};
  const char* missing = nullptr;  // null when every entry point was found
};

template <class F>
bool resolve(HMODULE dll, const char* name, F& entry) {
  entry = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(dll, name)));
  return entry != nullptr;
}

Loaded load() {
  Loaded loaded;
  HMODULE dll = LoadLibraryExW(L"icu.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (dll == nullptr) {
    loaded.missing = "the system has no icu.dll (Windows 10 version 1903 and later has it)";
    return loaded;
  }
  Api& a = loaded.api;
  if (!resolve(dll, "uidna_openUTS46", a.open_uts46) || !resolve(dll, "uidna_close", a.close_idna) ||
      !resolve(dll, "uidna_nameToASCII_UTF8", a.name_to_ascii_utf8) ||
      !resolve(dll, "u_charType", a.char_type) ||
      !resolve(dll, "u_hasBinaryProperty", a.has_binary_property)) {
    loaded.missing = "the system's icu.dll lacks an entry point of ICU's C API";
    FreeLibrary(dll);
  }
  return loaded;
}

const Loaded& loaded() {
  static const Loaded once = load();
  return once;
}

}  // namespace

const Api* api() { return loaded().missing == nullptr ? &loaded().api : nullptr; }

const char* unavailable_reason() { return loaded().missing == nullptr ? "" : loaded().missing; }

}  // namespace tovra::icu

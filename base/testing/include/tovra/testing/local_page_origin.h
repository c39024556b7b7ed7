// The local page origin as a string literal, for tables of addresses in
// tests: the program's own scheme where the engine serves custom schemes,
// plain http on Windows (shell::local_page_address("") says the same).
#pragma once

#if defined(_WIN32)
#define TOVRA_LOCAL_PAGE_ORIGIN "http://tovra.localhost"
#else
#define TOVRA_LOCAL_PAGE_ORIGIN "tovra-app://tovra.localhost"
#endif

// The SDK's header names the event token's header as Windows spells it;
// mingw-w64 ships it in lower case.
#pragma once
#include <eventtoken.h>

// The program under the WebView2 backend's tests: tovra.exe's own setup,
// permission table, page store and rules in a real Win32 window, on the
// fake engine or, with --engine=real (or TOVRA_WEBVIEW2_ENGINE=real), on the
// installed WebView2 runtime. The cases run inside the program's setup step,
// once the window and both views exist; the process's message loop ends
// when they are done.
#pragma once

#include <windows.h>
#include <objbase.h>

#include <functional>
#include <string>
#include <vector>

#include "tovra/shell/app.h"
#include "wv2.com.h"

namespace tovra::shell::wv2::harness {

// The program's application handle, set before the first case.
App& program();
HWND main_window();

// True when the cases run on the installed runtime, not the fake engine.
bool real_engine();

// The thread's COM apartment as the setup step began (before anything of
// the program's could have made it one by the way).
struct Apartment {
  HRESULT known = E_FAIL;
  APTTYPE type{};
};
Apartment apartment_at_setup();

// What the program handed to the system's opener, and whether an engine
// handler was running when the system was asked.
struct Launched {
  std::string address;
  bool inside_engine_handler = false;
};
std::vector<Launched>& launched();

// The engine's view behind a view of the program (null while it is closed).
ICoreWebView2* core(const char* label);

// Polls `condition` for up to 30 s (the machine may be slow and shared),
// running the message loop meanwhile.
bool eventually(const std::function<bool()>& condition);

// The web app's address with `path`.
std::string web(const std::string& path);

}  // namespace tovra::shell::wv2::harness

// Cases that raise the fake engine's events have no counterpart on the real one.
#define TOVRA_FAKE_ENGINE_ONLY()                                                  \
  if (::tovra::shell::wv2::harness::real_engine())                                \
  GTEST_SKIP() << "raises the fake engine's events, which the real engine has no way to"

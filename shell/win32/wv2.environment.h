// The program's one WebView2 environment: the engine's browser process with
// its user data folder and browser arguments, shared by every view.
#pragma once

#include <string>
#include <string_view>

#include "tovra/result.h"
#include "wv2.com.h"

namespace tovra::shell::wv2 {

// The engine's entry points, as WebView2Loader.dll exports them.
using CreateEnvironment = HRESULT(STDAPICALLTYPE*)(PCWSTR browser_folder, PCWSTR user_data_folder,
                                                    ICoreWebView2EnvironmentOptions* options,
                                                    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* done);
using AvailableVersion = HRESULT(STDAPICALLTYPE*)(PCWSTR browser_folder, LPWSTR* version);
struct Engine {
  CreateEnvironment create = nullptr;
  AvailableVersion available_version = nullptr;
};

// Puts another engine in place of the loader beside the executable (the
// tests' fake engine). Call before the first view is created.
void use_engine(Engine engine);

// The environment, created at the first call with `browser_arguments` under
// %LOCALAPPDATA%\<identifier>; later calls must ask for the same arguments.
// Waits for the engine, running the message loop meanwhile.
Result<ComPtr<ICoreWebView2Environment>> program_environment(const std::string& identifier,
                                                              const std::string& browser_arguments);

// Drops the environment, whose browser process has ended: the next call of
// program_environment creates another.
void forget_environment();

// The version of the installed runtime, as the engine's loader finds it
// ("131.0.2903.40", perhaps followed by a channel's name); an error when
// there is none or no loader.
Result<std::string> installed_runtime_version();

// True when `version` is older than `minimum` (both dotted numbers; a
// channel's name after them is ignored); false when either does not read.
bool older_version(std::string_view version, std::string_view minimum);

// The oldest runtime the program works with: the one its SDK was made for.
std::string oldest_runtime();

}  // namespace tovra::shell::wv2

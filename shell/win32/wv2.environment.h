// The program's one WebView2 environment: the engine's browser process with
// its user data folder and browser arguments, shared by every view.
#pragma once

#include <string>

#include "tovra/result.h"
#include "wv2.com.h"

namespace tovra::shell::wv2 {

// The engine's entry point, as WebView2Loader.dll exports it.
using CreateEnvironment = HRESULT(STDAPICALLTYPE*)(PCWSTR browser_folder, PCWSTR user_data_folder,
                                                    ICoreWebView2EnvironmentOptions* options,
                                                    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* done);

// Puts another engine in place of the loader beside the executable (the
// tests' fake engine). Call before the first view is created.
void use_engine(CreateEnvironment create);

// The environment, created at the first call with `browser_arguments` under
// %LOCALAPPDATA%\<identifier>; later calls must ask for the same arguments.
// Waits for the engine, running the message loop meanwhile.
Result<ComPtr<ICoreWebView2Environment>> program_environment(const std::string& identifier,
                                                              const std::string& browser_arguments);

}  // namespace tovra::shell::wv2

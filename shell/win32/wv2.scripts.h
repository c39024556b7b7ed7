// Document-creation scripts. The engine takes each asynchronously: a script
// is in force only once its completion handler has run, and a document
// created before that runs without it. So the scripts are added first and
// waited for, and only then does the view load a page.
#pragma once

#include <string>
#include <vector>

#include "tovra/result.h"
#include "win32.window.h"
#include "wv2.com.h"

namespace tovra::shell::wv2 {

// Adds the scripts in order and runs the message loop until the engine has
// taken every one; an error when it refuses one or the window is closed
// meanwhile.
Status add_document_scripts(ICoreWebView2* view, const std::vector<std::string>& scripts,
                            const win32::Win32ShellWindow& window);

}  // namespace tovra::shell::wv2

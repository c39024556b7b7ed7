// Adding a view's document-creation scripts and waiting for the engine to take them.
#include "wv2.scripts.h"

#include <memory>

#include "win32.tasks.h"

namespace tovra::shell::wv2 {

Status add_document_scripts(ICoreWebView2* view, const std::vector<std::string>& scripts,
                            const win32::Win32ShellWindow& window) {
  // Shared with the handlers, which the engine may run after a failure here.
  struct Outcome {
    std::size_t waiting = 0;
    HRESULT result = S_OK;
  };
  auto outcome = std::make_shared<Outcome>();
  for (const std::string& script : scripts) {
    ++outcome->waiting;
    const HRESULT added = view->AddScriptToExecuteOnDocumentCreated(
        win32::wide(script).c_str(),
        handler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>([outcome](HRESULT result, LPCWSTR) {
          if (FAILED(result) && SUCCEEDED(outcome->result)) outcome->result = result;
          --outcome->waiting;
          return S_OK;
        }).Get());
    if (FAILED(added)) return fail("the engine refused a script: " + describe(added));
  }
  if (!win32::pump_until([&] { return outcome->waiting == 0 || window.destroyed(); }))
    return fail("the program ended while the view's scripts were added");
  if (window.destroyed()) return fail("the window was closed while the view's scripts were added");
  if (FAILED(outcome->result)) return fail("the engine refused a script: " + describe(outcome->result));
  return {};
}

}  // namespace tovra::shell::wv2

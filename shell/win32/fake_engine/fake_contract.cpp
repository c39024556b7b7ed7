// The fake engine's rules kept in one place: the apartment check, the record
// of breaks, and the turns of the loop its completions wait for.
#include "fake_contract.h"

#include <objbase.h>

#include <memory>
#include <mutex>
#include <vector>

#include "fake_objects.h"
#include "fake_webview2.h"
#include "win32.tasks.h"

namespace tovra::shell::wv2::fake {
namespace {

int handlers_running = 0;
std::mutex broken_lock;
std::vector<std::string> broken;

}  // namespace

HRESULT apartment_check() {
  APTTYPE type{};
  APTTYPEQUALIFIER qualifier{};
  const HRESULT known = CoGetApartmentType(&type, &qualifier);
  if (known == CO_E_NOTINITIALIZED) return CO_E_NOTINITIALIZED;
  if (FAILED(known)) return known;
  if (type == APTTYPE_STA || type == APTTYPE_MAINSTA) return S_OK;
  return RPC_E_CHANGED_MODE;
}

void violation(const std::string& what) {
  {
    std::lock_guard<std::mutex> hold(broken_lock);
    broken.push_back(what);
  }
  record("violation\t" + what);
}

std::vector<std::string> violations() {
  std::lock_guard<std::mutex> hold(broken_lock);
  return broken;
}

EngineHandler::EngineHandler() { ++handlers_running; }
EngineHandler::~EngineHandler() { --handlers_running; }

bool inside_engine_handler() { return handlers_running > 0; }

void later(std::function<void()> work, int turns) {
  auto shared = std::make_shared<std::function<void()>>(std::move(work));
  win32::post_task([shared, turns] {
    if (turns > 1) {
      later(*shared, turns - 1);
      return;
    }
    // The engine would wait for the handler to return, and the program with
    // it, for ever; here the work goes on, on the record.
    if (inside_engine_handler()) violation("a handler of the engine's ran the message loop");
    (*shared)();
  });
}

}  // namespace tovra::shell::wv2::fake

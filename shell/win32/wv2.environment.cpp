// Loading the engine and creating its environment. The loader is a DLL
// beside the executable, loaded at run time (mingw-w64 does not link the
// SDK's static loader); without the runtime it fails the creation.
#include "wv2.environment.h"

#include <shlobj.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "webview2_stubs.h"
#include "win32.tasks.h"

namespace tovra::shell::wv2 {
namespace {

std::optional<Engine> injected;

struct Environment {
  std::string arguments;
  ComPtr<ICoreWebView2Environment> environment;
};
std::optional<Environment> created;

// The options the environment is created with: the browser arguments; the
// rest is the engine's default.
class Options final : public Stub_ICoreWebView2EnvironmentOptions, public ComObject<Options> {
 public:
  explicit Options(std::wstring arguments) : arguments_(std::move(arguments)) {}
  TOVRA_COM_UNKNOWN(ICoreWebView2EnvironmentOptions)
  HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override { return give(arguments_, value); }
  HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override { return give(L"", value); }
  HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override {
    return give(TOVRA_WEBVIEW2_TARGET_VERSION, value);
  }
  HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* value) override {
    if (value == nullptr) return E_POINTER;
    *value = FALSE;
    return S_OK;
  }

 private:
  static HRESULT give(const std::wstring& text, LPWSTR* value) {
    if (value == nullptr) return E_POINTER;
    *value = give_string(text);
    return *value != nullptr ? S_OK : E_OUTOFMEMORY;
  }
  std::wstring arguments_;
};

std::wstring executable_folder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);
  }
  return path.substr(0, path.find_last_of(L"\\/") + 1);
}

Result<Engine> engine() {
  if (injected) return *injected;
  // Loaded once; the module stays for the life of the process.
  static HMODULE module = nullptr;
  if (module == nullptr) {
    std::wstring loader = executable_folder() + L"WebView2Loader.dll";
    module = LoadLibraryExW(loader.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  }
  if (module == nullptr)
    return fail(win32::system_error("the WebView2 loader (WebView2Loader.dll) beside the program could not be loaded"));
  Engine found;
  found.create = reinterpret_cast<CreateEnvironment>(
      reinterpret_cast<void*>(GetProcAddress(module, "CreateCoreWebView2EnvironmentWithOptions")));
  found.available_version = reinterpret_cast<AvailableVersion>(
      reinterpret_cast<void*>(GetProcAddress(module, "GetAvailableCoreWebView2BrowserVersionString")));
  if (found.create == nullptr) return fail(win32::system_error("WebView2Loader.dll has no environment entry point"));
  return found;
}

Result<std::wstring> user_data_folder(const std::string& identifier) {
  PWSTR local = nullptr;
  HRESULT found = SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_CREATE, nullptr, &local);
  if (FAILED(found)) {
    CoTaskMemFree(local);
    return fail("no local application-data folder: " + describe(found));
  }
  std::wstring folder = std::wstring(local) + L"\\" + win32::wide(identifier);
  CoTaskMemFree(local);
  return folder;
}

// The numbers of a version ("131.0.2903.40 beta": 131, 0, 2903, 40).
std::optional<std::vector<unsigned long>> version_numbers(std::string_view version) {
  std::vector<unsigned long> numbers;
  std::size_t i = 0;
  while (i < version.size()) {
    std::size_t j = i;
    unsigned long n = 0;
    while (j < version.size() && version[j] >= '0' && version[j] <= '9' && j - i < 9) n = n * 10 + (version[j++] - '0');
    if (j == i) return std::nullopt;
    numbers.push_back(n);
    if (j == version.size() || version[j] == ' ') break;
    if (version[j] != '.') return std::nullopt;
    i = j + 1;
  }
  if (numbers.empty()) return std::nullopt;
  return numbers;
}

// What a user is told when the engine cannot start: no runtime (the loader
// finds none it can use), one older than the program needs, or one that
// would not start.
std::string no_runtime(HRESULT result) {
  auto installed = installed_runtime_version();
  if (installed && older_version(*installed, oldest_runtime()))
    return "the Microsoft Edge WebView2 runtime " + *installed + " is older than " + oldest_runtime() +
           ", the oldest this program works with (" + describe(result) + "); update it and start again";
  if (!installed || result == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND))
    return "the Microsoft Edge WebView2 runtime is not installed (" + describe(result) + "); install it and start again";
  return "the Microsoft Edge WebView2 runtime could not be started (" + describe(result) + ")";
}

}  // namespace

std::string describe(HRESULT result) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
  std::string text = win32::system_error(code, static_cast<DWORD>(result));
  // system_error's "what: system error N (message)" as "0x...: message".
  auto open = text.find(" (");
  if (open == std::string::npos || text.back() != ')') return code;
  return std::string(code) + ": " + text.substr(open + 2, text.size() - open - 3);
}

void use_engine(Engine engine) { injected = engine; }

void forget_environment() { created.reset(); }

std::string oldest_runtime() { return win32::utf8(TOVRA_WEBVIEW2_TARGET_VERSION); }

bool older_version(std::string_view version, std::string_view minimum) {
  auto have = version_numbers(version), need = version_numbers(minimum);
  if (!have || !need) return false;
  return *have < *need;
}

Result<std::string> installed_runtime_version() {
  auto loader = engine();
  if (!loader) return fail(loader.error());
  if (loader->available_version == nullptr) return fail("the loader cannot tell the runtime's version");
  LPWSTR version = nullptr;
  const HRESULT found = loader->available_version(nullptr, &version);
  if (FAILED(found) || version == nullptr) {
    CoTaskMemFree(version);
    return fail("the loader finds none (" + describe(FAILED(found) ? found : E_POINTER) + ")");
  }
  return take_string(version);
}

Result<ComPtr<ICoreWebView2Environment>> program_environment(const std::string& identifier,
                                                              const std::string& browser_arguments) {
  if (created) {
    if (created->arguments != browser_arguments)
      return fail("the program's views share one engine, started with other arguments");
    return created->environment;
  }
  auto loader = engine();
  if (!loader) return fail("the Microsoft Edge WebView2 runtime cannot be reached: " + loader.error());
  auto folder = user_data_folder(identifier);
  if (!folder) return fail(folder.error());

  ComPtr<ICoreWebView2EnvironmentOptions> options;
  options.Attach(new Options(win32::wide(browser_arguments)));
  // Shared with the handler, which the engine may keep after a failure here.
  struct Outcome {
    bool done = false;
    HRESULT result = E_FAIL;
    ComPtr<ICoreWebView2Environment> environment;
  };
  auto outcome = std::make_shared<Outcome>();
  auto completed = handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
      [outcome](HRESULT result, ICoreWebView2Environment* made) {
        outcome->result = result;
        outcome->environment = made;
        outcome->done = true;
        return S_OK;
      });
  HRESULT started = loader->create(nullptr, folder->c_str(), options.Get(), completed.Get());
  if (FAILED(started)) return fail(no_runtime(started));
  if (!win32::pump_until([&] { return outcome->done; })) return fail("the program ended while the engine started");
  if (FAILED(outcome->result) || !outcome->environment)
    return fail(no_runtime(FAILED(outcome->result) ? outcome->result : E_POINTER));
  created = Environment{browser_arguments, outcome->environment};
  return outcome->environment;
}

}  // namespace tovra::shell::wv2

// Loading the engine and creating its environment. The loader is a DLL
// beside the executable, loaded at run time (mingw-w64 does not link the
// SDK's static loader); without the runtime it fails the creation.
#include "wv2.environment.h"

#include <shlobj.h>

#include <cstdio>
#include <memory>
#include <optional>

#include "webview2_stubs.h"
#include "win32.tasks.h"

namespace tovra::shell::wv2 {
namespace {

CreateEnvironment injected = nullptr;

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
  HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override { return give(L"", value); }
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

struct Engine {
  CreateEnvironment create;
};

Result<Engine> engine() {
  if (injected != nullptr) return Engine{injected};
  std::wstring loader = executable_folder() + L"WebView2Loader.dll";
  HMODULE module = LoadLibraryExW(loader.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (module == nullptr)
    return fail(win32::system_error("the WebView2 loader (WebView2Loader.dll) beside the program could not be loaded"));
  auto create = reinterpret_cast<CreateEnvironment>(
      reinterpret_cast<void*>(GetProcAddress(module, "CreateCoreWebView2EnvironmentWithOptions")));
  if (create == nullptr) return fail(win32::system_error("WebView2Loader.dll has no environment entry point"));
  return Engine{create};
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

// What a user is told when the engine cannot start: the runtime is missing
// (the loader's "file not found") or would not start.
std::string no_runtime(HRESULT result) {
  if (result == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND))
    return "the Microsoft Edge WebView2 runtime is not installed (" + describe(result) + "); install it and start again";
  return "the Microsoft Edge WebView2 runtime could not be started (" + describe(result) + ")";
}

}  // namespace

std::string describe(HRESULT result) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
  std::string text = win32::system_error(code, static_cast<DWORD>(result));
  // system_error's "what: system error N (message)" without the decimal number.
  auto open = text.find(" (");
  return open == std::string::npos ? std::string(code) : std::string(code) + text.substr(open);
}

void use_engine(CreateEnvironment create) { injected = create; }

Result<ComPtr<ICoreWebView2Environment>> program_environment(const std::string& identifier,
                                                              const std::string& browser_arguments) {
  if (created) {
    if (created->arguments != browser_arguments)
      return fail("the program's views share one engine, started with other arguments");
    return created->environment;
  }
  auto create = engine();
  if (!create) return fail("the Microsoft Edge WebView2 runtime cannot be reached: " + create.error());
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
  HRESULT started = create->create(nullptr, folder->c_str(), options.Get(), completed.Get());
  if (FAILED(started)) return fail(no_runtime(started));
  if (!win32::pump_until([&] { return outcome->done; })) return fail("the program ended while the engine started");
  if (FAILED(outcome->result) || !outcome->environment)
    return fail(no_runtime(FAILED(outcome->result) ? outcome->result : E_POINTER));
  created = Environment{browser_arguments, outcome->environment};
  return outcome->environment;
}

}  // namespace tovra::shell::wv2

// The fake engine's environment and its entry points. Like the engine, it
// answers creation requests at a later turn of the message loop.
#include "fake_webview2.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

#include "fake_controller.h"
#include "fake_view.h"
#include "win32.tasks.h"

namespace tovra::shell::wv2::fake {
namespace {

std::mutex lines_lock;
std::vector<std::string> lines;
std::string log_path;

std::vector<FakeView*> made;  // every view lives as long as the process
std::optional<std::string> runtime_version = win32::utf8(TOVRA_WEBVIEW2_TARGET_VERSION);
bool refuse_environments = false;
bool holding = false;
std::vector<std::function<void()>> held;

class Environment;
Environment* current = nullptr;  // the environment whose browser process runs

class Environment final : public Stub_ICoreWebView2Environment2, public ComObject<Environment> {
 public:
  TOVRA_COM_UNKNOWN(ICoreWebView2Environment2, ICoreWebView2Environment)
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* done) override {
    if (ended) {
      violation("environment\tCreateCoreWebView2Controller after its browser process ended");
      return kClosed;
    }
    if (done == nullptr) return E_POINTER;
    ComPtr<FakeView> view;
    view.Attach(new FakeView(ComPtr<ICoreWebView2Environment>(this), parent, static_cast<int>(made.size()) + 1));
    view->AddRef();  // views live as long as the process, for the tests to reach
    made.push_back(view.Get());
    record(view->name() + "\tCreateCoreWebView2Controller");
    ComPtr<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler> handler(done);
    auto hand_over = [handler, view] {
      ComPtr<Controller> controller = Controller::make(view);
      EngineHandler running;
      if (!controller) {
        handler->Invoke(HRESULT_FROM_WIN32(ERROR_INVALID_WINDOW_HANDLE), nullptr);
        return;
      }
      handler->Invoke(S_OK, controller.Get());
    };
    if (holding)
      held.push_back(hand_over);
    else
      later(hand_over);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
                                                      ICoreWebView2WebResourceResponse** out) override {
    if (out == nullptr) return E_POINTER;
    *out = new ResourceResponse(content, status, reason ? win32::utf8(reason) : "", headers ? win32::utf8(headers) : "");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CreateWebResourceRequest(LPCWSTR uri, LPCWSTR method, IStream*, LPCWSTR headers,
                                                     ICoreWebView2WebResourceRequest** out) override {
    if (out == nullptr) return E_POINTER;
    *out = new ResourceRequest(uri ? win32::utf8(uri) : "", method ? win32::utf8(method) : "",
                               headers ? win32::utf8(headers) : "");
    return S_OK;
  }
  bool ended = false;
};

// The numbers of a dotted version, for the loader's comparison.
std::vector<unsigned long> numbers_of(const std::string& version) {
  std::vector<unsigned long> numbers;
  unsigned long n = 0;
  bool any = false;
  for (char c : version) {
    if (c >= '0' && c <= '9') {
      n = n * 10 + static_cast<unsigned long>(c - '0');
      any = true;
    } else if (c == '.' && any) {
      numbers.push_back(n);
      n = 0;
      any = false;
    } else {
      break;
    }
  }
  if (any) numbers.push_back(n);
  return numbers;
}

}  // namespace

void record(const std::string& line) {
  std::lock_guard<std::mutex> hold(lines_lock);
  lines.push_back(line);
  if (log_path.empty()) return;
  if (FILE* file = std::fopen(log_path.c_str(), "ab")) {
    std::fprintf(file, "%s\n", line.c_str());
    std::fclose(file);
  }
}

std::string ResourceResponse::body() const {
  std::string bytes;
  if (!content_) return bytes;
  LARGE_INTEGER start{};
  content_->Seek(start, STREAM_SEEK_SET, nullptr);
  char piece[4096];
  ULONG read = 0;
  while (SUCCEEDED(content_->Read(piece, sizeof piece, &read)) && read > 0) bytes.append(piece, read);
  return bytes;
}

HRESULT STDAPICALLTYPE create_environment(PCWSTR, PCWSTR user_data_folder, ICoreWebView2EnvironmentOptions* options,
                                          ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* done) {
  if (done == nullptr) return E_POINTER;
  // The engine is COM: only a single-threaded apartment may create it.
  if (HRESULT apartment = apartment_check(); FAILED(apartment)) {
    record("environment\trefused\tthe thread is not a single-threaded apartment");
    return apartment;
  }
  LPWSTR arguments = nullptr, target = nullptr;
  std::string argument_text, target_text;
  if (options != nullptr && SUCCEEDED(options->get_AdditionalBrowserArguments(&arguments)))
    argument_text = take_string(arguments);
  if (options != nullptr && SUCCEEDED(options->get_TargetCompatibleBrowserVersion(&target)))
    target_text = take_string(target);
  record("environment\tCreateCoreWebView2EnvironmentWithOptions\t" + argument_text + "\t" +
         (user_data_folder ? win32::utf8(user_data_folder) : ""));
  // The loader finds no runtime it can use: none, or one older than the
  // options ask for.
  if (!runtime_version || numbers_of(*runtime_version) < numbers_of(target_text))
    return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  ComPtr<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler> handler(done);
  if (refuse_environments) {
    later([handler] {
      EngineHandler running;
      handler->Invoke(E_FAIL, nullptr);
    });
    return S_OK;
  }
  ComPtr<Environment> environment;
  environment.Attach(new Environment());
  later([handler, environment] {
    current = environment.Get();
    EngineHandler running;
    handler->Invoke(S_OK, environment.Get());
  });
  return S_OK;
}

HRESULT STDAPICALLTYPE available_version(PCWSTR, LPWSTR* version) {
  if (version == nullptr) return E_POINTER;
  *version = nullptr;
  if (!runtime_version) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  return give(*runtime_version, version);
}

void set_runtime_version(std::optional<std::string> version) { runtime_version = std::move(version); }

void hold_controllers(bool hold) {
  holding = hold;
  if (hold) return;
  for (auto& hand_over : std::exchange(held, {})) later(hand_over);
}

void end_browser_process(bool refuse_new) {
  refuse_environments = refuse_new;
  if (current == nullptr) return;
  record("environment\tbrowser process exited");
  current->ended = true;
  for (FakeView* view : made)
    if (view->environment() == current) view->browser_process_ended();
  current = nullptr;
}

std::vector<std::string> calls() {
  std::lock_guard<std::mutex> hold(lines_lock);
  return lines;
}

void log_to(const std::string& path) {
  std::lock_guard<std::mutex> hold(lines_lock);
  log_path = path;
}

std::vector<View*> views() { return {made.begin(), made.end()}; }

void settle() { (void)win32::run_waiting_messages(); }

}  // namespace tovra::shell::wv2::fake

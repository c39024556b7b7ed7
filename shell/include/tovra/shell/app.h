// The application handle that every handler of the program receives, the
// services the shell initializes in order, and the builder that collects them.
#pragma once

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "tovra/result.h"
#include "tovra/shell/local_pages.h"
#include "tovra/shell/webview.h"
#include "tovra/shell/window.h"

namespace tovra::shell {

class App;

struct LaunchContext {
  std::vector<std::string> arguments;  // program name first
  std::string working_directory;
};

// A service is initialized in registration order when the application is
// built, before any window exists, and hears of windows and of the exit.
class Service {
 public:
  virtual ~Service() = default;
  virtual Status initialize(App& app, const LaunchContext& launch) = 0;
  // The window exists but its create call has not returned yet.
  virtual void window_created(App& /*app*/, Window& /*window*/) {}
  // The event loop has ended; windows that still exist can be queried.
  virtual void exiting(App& /*app*/) {}
};

// One value per type, reachable from every handler for the life of the process.
class StateRegistry {
 public:
  template <class T>
  void manage(T value) {
    auto [it, inserted] = values_.try_emplace(std::type_index(typeid(T)), nullptr);
    if (!inserted) std::abort();  // registering a type twice is a programming error
    it->second = std::make_shared<T>(std::move(value));
  }
  template <class T>
  T& get() {
    auto it = values_.find(std::type_index(typeid(T)));
    if (it == values_.end()) std::abort();  // asked for state that was never registered
    return *static_cast<T*>(it->second.get());
  }

 private:
  std::unordered_map<std::type_index, std::shared_ptr<void>> values_;
};

// A script-to-native call from a page, as the bridge received it.
struct InvokeRequest {
  std::string command;
  std::string window_label;
  std::string view_label;
  std::string page_address;     // the calling document's address, as the engine reports it
  bool from_main_frame = true;  // false when a child frame made the call
  std::string arguments_json;
};

// Answers a call with its result as JSON text, or an error the page's promise rejects with.
using CommandHandler = std::function<Result<std::string>(App&, const InvokeRequest&)>;
using LocalPageServer = std::function<LocalPageResponse(std::string_view address)>;
using SetupStep = std::function<Status(App&)>;

struct AppParts {
  std::vector<std::unique_ptr<Service>> services;
  StateRegistry state;
  SetupStep setup;
  CommandHandler command_handler;
  LocalPageServer local_pages;
};

class App {
 public:
  virtual ~App() = default;

  virtual Window* window(std::string_view label) = 0;
  virtual WebView* webview(std::string_view label) = 0;
  virtual Result<Window*> create_window(const WindowOptions& options) = 0;
  virtual Result<WebView*> add_webview(Window& window, const WebViewOptions& options) = 0;

  template <class T>
  T& state() { return parts().state.get<T>(); }

  // The first registered service of type S (or derived from it), or nullptr.
  template <class S>
  S* service() {
    for (auto& s : parts().services)
      if (auto* found = dynamic_cast<S*>(s.get())) return found;
    return nullptr;
  }

 protected:
  virtual AppParts& parts() = 0;
};

class AppBuilder {
 public:
  AppBuilder& service(std::unique_ptr<Service> s) {
    parts_.services.push_back(std::move(s));
    return *this;
  }
  template <class T>
  AppBuilder& manage(T value) {
    parts_.state.manage<T>(std::move(value));
    return *this;
  }
  AppBuilder& setup(SetupStep step) {
    parts_.setup = std::move(step);
    return *this;
  }
  AppBuilder& command_handler(CommandHandler handler) {
    parts_.command_handler = std::move(handler);
    return *this;
  }
  AppBuilder& local_pages(LocalPageServer server) {
    parts_.local_pages = std::move(server);
    return *this;
  }
  AppParts take() && { return std::move(parts_); }

 private:
  AppParts parts_;
};

}  // namespace tovra::shell

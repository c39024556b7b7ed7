// A small program on the GTK backend alone, for the backend's end-to-end
// tests: one window with one view that opens the address given as the first
// argument and reports what the backend tells it, one line per event, on
// standard output.
#include <glib.h>

#include <nlohmann/json.hpp>

#include <csignal>
#include <cstdio>
#include <string>

#include "tovra/shell/backend.h"
#include "tovra/shell/services.h"

namespace shell = tovra::shell;

namespace {

void report(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

const char* kind_name(shell::LoadError error) {
  switch (error) {
    case shell::LoadError::cannot_connect: return "cannot_connect";
    case shell::LoadError::connection_aborted: return "connection_aborted";
    case shell::LoadError::connection_reset: return "connection_reset";
    case shell::LoadError::disconnected: return "disconnected";
    case shell::LoadError::host_name_not_resolved: return "host_name_not_resolved";
    case shell::LoadError::server_unreachable: return "server_unreachable";
    case shell::LoadError::timed_out: return "timed_out";
    case shell::LoadError::certificate: return "certificate";
    case shell::LoadError::cancelled: return "cancelled";
    case shell::LoadError::other: return "other";
  }
  return "?";
}

std::string json_string(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    if (static_cast<unsigned char>(c) < 0x20) continue;
    out += c;
  }
  return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  shell::LaunchContext launch;
  for (int i = 0; i < argc; ++i) launch.arguments.emplace_back(argv[i]);
  const std::string first = argc > 1 ? argv[1] : "";
  // With --background the window and its view get colours of their own, and
  // the view leaves the window's top 100 pixels bare. With --downloads the
  // view saves every download, at most 256 KiB each and two at once. With
  // --follower=IMAGE the view's first page shows that image (its load lasts
  // until the image has come) and a second view, "strip", opens its first
  // page after it.
  bool backgrounds = false, downloads = false;
  std::string follower_image;
  const std::string follower_prefix = "--follower=";
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument.starts_with(follower_prefix)) follower_image = argument.substr(follower_prefix.size());
    if (i < 2) continue;
    backgrounds = backgrounds || argument == "--background";
    downloads = downloads || argument == "--downloads";
  }

  shell::AppBuilder builder;
  builder.service(shell::make_single_instance_guard([](shell::App&, const shell::LaunchContext& later) {
    std::string line = "handoff";
    for (const auto& argument : later.arguments) line += " " + argument;
    report(line + " cwd=" + later.working_directory);
    // The same arguments byte for byte: each in hexadecimal, separated by commas.
    std::string bytes = "handoff-bytes ";
    for (std::size_t i = 0; i < later.arguments.size(); ++i) {
      if (i > 0) bytes += ',';
      for (unsigned char c : later.arguments[i]) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", c);
        bytes += hex;
      }
    }
    report(bytes);
  }));
  builder.local_pages([follower_image](std::string_view address) {
    shell::LocalPageResponse page;
    page.content_type = "text/html";
    page.headers.emplace_back("X-Probe", "local");
    page.body = "<!doctype html><title>local</title><p id=address>" + std::string(address) + "</p>";
    if (!follower_image.empty() && address.ends_with("/index.html"))
      page.body += "<img src=\"" + follower_image + "\">";
    if (address.find("/missing") != std::string_view::npos) page.status = 500;
    return page;
  });
  builder.service(shell::make_opener());
  builder.command_handler([](shell::App& app, const shell::InvokeRequest& call) -> tovra::Result<std::string> {
    if (call.command == "open") {  // the arguments are the address as a JSON string
      auto arguments = nlohmann::json::parse(call.arguments_json, nullptr, false);
      if (!arguments.is_string()) return tovra::fail("open takes an address");
      const std::string address = arguments.get<std::string>();
      if (auto opened = app.service<shell::Opener>()->open(address); !opened) return tovra::fail(opened.error());
      return std::string("true");
    }
    if (call.command == "whoami")
      return "{\"window\":" + json_string(call.window_label) + ",\"view\":" + json_string(call.view_label) +
             ",\"page\":" + json_string(call.page_address) +
             ",\"main\":" + (call.from_main_frame ? "true" : "false") + ",\"args\":" + call.arguments_json + "}";
    return tovra::fail("refused: " + call.command);
  });
  builder.setup([first, backgrounds, downloads, follower_image](shell::App& app) -> tovra::Status {
    shell::WindowOptions window_options;
    window_options.label = "main";
    window_options.title = "Probe";
    window_options.inner_size = {800, 600};
    if (backgrounds) window_options.background = shell::Rgb{0x20, 0x30, 0x40};
    auto window = app.create_window(window_options);
    if (!window) return tovra::fail(window.error());
    (void)(*window)->on_event([](const shell::WindowEvent& event) {
      if (event.kind == shell::WindowEvent::Kind::close_requested) report("close-requested");
    });
    if (first == "--end-signal-in-setup") {
      // The session asks the process to end while the setup step runs, and
      // the step turns the event loop before it has made its view.
      std::raise(SIGTERM);
      for (int turns = 0; turns < 100 && g_main_context_iteration(nullptr, FALSE); ++turns) {
      }
      report("setup-goes-on");
    }
    shell::WebViewOptions view_options;
    view_options.label = "main";
    view_options.first_page = "index.html";
    view_options.size = {800, 600};
    view_options.command_bridge = true;
    if (backgrounds) {
      view_options.background = shell::Rgb{0x40, 0x60, 0x80};
      view_options.position = {0, 100};
      view_options.size = {800, 500};
    }
    view_options.on_navigation = [](const tovra::url::Url& target) {
      report("navigation " + target.href());
      return target.href().find("blocked") == std::string::npos;
    };
    view_options.on_new_window = [](const tovra::url::Url& target) {
      report("new-window " + target.href());
      return shell::NewWindowResponse::deny;
    };
    view_options.on_page_load = [](bool ok) { report(ok ? "page-load ok" : "page-load failed"); };
    if (downloads) {
      shell::DownloadRules rules;
      rules.allow = [](const shell::DownloadRequest& request) {
        report("download " + request.address.href());
        return true;
      };
      rules.file_name = [](std::string_view suggested, unsigned attempt) {
        return std::string(suggested) + (attempt ? "." + std::to_string(attempt) : "");
      };
      rules.saved = [](std::string_view, std::string_view name) {
        report("saved " + std::string(name));
        return shell::Notice{"saved", std::string(name)};
      };
      rules.max_bytes = 256 * 1024;
      rules.max_at_once = 2;
      view_options.downloads = std::move(rules);
    }
    view_options.on_process_gone = [](shell::WebView&, const shell::ProcessGone& gone) {
      report("process-gone " + gone.uri + (gone.secret ? " secret" : ""));
    };
    auto view = app.add_webview(**window, view_options);
    if (!view) return tovra::fail(view.error());
    if (!backgrounds) (void)(*view)->set_size({800, 600});
    auto watched = (*view)->watch_load_failures([](shell::WebView&, const shell::LoadFailure& failure) {
      report(std::string("load-failed ") + kind_name(failure.error) + " " + failure.uri + " " + failure.engine_error);
    });
    if (!watched) return tovra::fail(watched.error());
    if (!follower_image.empty()) {
      shell::WebViewOptions strip;
      strip.label = "strip";
      strip.first_page = "strip.html";
      strip.first_page_after = "main";
      strip.position = {0, 560};
      strip.size = {800, 40};
      strip.on_page_load = [](bool ok) { report(ok ? "strip page-load ok" : "strip page-load failed"); };
      if (auto added = app.add_webview(**window, strip); !added) return tovra::fail(added.error());
    }
    if (first == "--fail-setup") return tovra::fail("asked to fail after creating its window");
    // "--secret=ADDRESS": opened as an address that carries a secret.
    const std::string secret_prefix = "--secret=";
    bool secret = first.starts_with(secret_prefix);
    if (secret || (!first.empty() && !first.starts_with("--"))) {
      std::string address = secret ? first.substr(secret_prefix.size()) : first;
      auto target = tovra::url::Url::parse(address);
      if (!target) return tovra::fail("not an address: " + address);
      (void)(*view)->navigate(*target, secret ? shell::AddressSecrecy::secret : shell::AddressSecrecy::ordinary);
    }
    report("ready");
    return {};
  });

  shell::AppIdentity identity{"Probe", "com.tovra.probe", std::nullopt};
  tovra::Error error = shell::build_and_run(std::move(builder), identity, launch);
  std::fprintf(stderr, "probe failed: %s\n", error.message.c_str());
  return 1;
}

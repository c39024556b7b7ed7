// A download lives from "download-started" to "finished" (which follows
// "failed" too). WebKit creates the partial file exclusively where it is
// told, and deletes what is at that path when it cannot create it or when
// the download fails: so the path is always inside a fresh staging folder
// of our own, never in the download folder itself.
#include "wkg.download.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "gio.download_files.h"
#include "gio.notification.h"
#include "gtk.ptr.h"

namespace tovra::shell::gtk {
namespace {

constexpr const char* kRulesKey = "tovra-download-rules";
constexpr unsigned kMaxAttempts = 1000;

struct ViewDownloads {
  std::shared_ptr<const DownloadRules> rules;
  std::string top_level_attachment;  // the main frame's response just turned into a download
  std::string link_download;         // the main frame's download link just clicked
};

ViewDownloads* downloads_of(WebKitWebView* view) {
  return view ? static_cast<ViewDownloads*>(g_object_get_data(G_OBJECT(view), kRulesKey)) : nullptr;
}

void report(const std::string& line) { std::fprintf(stderr, "[desktop] %s\n", line.c_str()); }

std::optional<url::Url> parse(const char* text) {
  if (!text || !*text) return std::nullopt;
  auto parsed = url::Url::parse(text);
  if (!parsed) return std::nullopt;
  return std::move(*parsed);
}

// WebKit's own test: the first token of Content-Disposition is "attachment".
bool is_attachment(WebKitURIResponse* response) {
  SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
  const char* value = headers ? soup_message_headers_get_one(headers, "Content-Disposition") : nullptr;
  if (!value) return false;
  std::string_view text(value);
  text = text.substr(0, text.find(';'));
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text.size() == 10 && g_ascii_strncasecmp(text.data(), "attachment", 10) == 0;
}

// The download folder's leftovers, once per run: before the first download
// makes a staging folder of its own, or once the program has started.
void remove_leftovers_once() {
  static bool done = false;
  if (done) return;
  done = true;
  remove_leftover_staging_folders(download_folder_path());
}

unsigned under_way = 0;  // accepted downloads that have not finished yet

// One accepted download, from its start to its "finished" signal.
class SavedDownload {
 public:
  SavedDownload(WebKitDownload* download, std::shared_ptr<const DownloadRules> rules,
                std::function<GApplication*()> application, std::string origin)
      : download_(retain(download)),
        rules_(std::move(rules)),
        application_(std::move(application)),
        origin_(std::move(origin)) {
    ++under_way;
    g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), this);
    g_signal_connect(download, "received-data", G_CALLBACK(on_received_data), this);
    g_signal_connect(download, "failed", G_CALLBACK(on_failed), this);
    g_signal_connect(download, "finished", G_CALLBACK(on_finished), this);
  }
  ~SavedDownload() {
    --under_way;
    g_signal_handlers_disconnect_by_data(download_.get(), this);
  }

 private:
  static gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer data) {
    auto* self = static_cast<SavedDownload*>(data);
    // A size the response announces is known before anything is written.
    WebKitURIResponse* response = webkit_download_get_response(download);
    if (response && self->too_large(webkit_uri_response_get_content_length(response))) return TRUE;
    self->suggested_ = suggested ? suggested : "";
    if (auto status = self->prepare(); !status) {
      report("could not save a download: " + status.error());
      webkit_download_cancel(download);
      return TRUE;
    }
    webkit_download_set_allow_overwrite(download, FALSE);
    webkit_download_set_destination(download, self->partial_.c_str());
    return TRUE;
  }

  static void on_received_data(WebKitDownload* download, guint64, gpointer data) {
    static_cast<SavedDownload*>(data)->too_large(webkit_download_get_received_data_length(download));
  }

  static void on_failed(WebKitDownload*, GError* error, gpointer data) {
    auto* self = static_cast<SavedDownload*>(data);
    self->failed_ = true;
    if (!g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER))
      report("a download did not finish: " + std::string(error ? error->message : "unknown error"));
  }

  static void on_finished(WebKitDownload*, gpointer data) {
    std::unique_ptr<SavedDownload> self(static_cast<SavedDownload*>(data));
    if (!self->failed_ && !self->stopped_ && !self->partial_.empty()) self->publish();
  }

  // Past the rules' bound, the download is stopped (once) and its partial
  // file goes with its staging folder.
  bool too_large(std::uint64_t bytes) {
    if (stopped_ || rules_->max_bytes == 0 || bytes <= rules_->max_bytes) return stopped_;
    stopped_ = true;
    report("stopped a download of " + origin_ + ": larger than " + std::to_string(rules_->max_bytes) + " bytes");
    webkit_download_cancel(download_.get());
    return true;
  }

  Status prepare() {
    auto folder = download_folder();
    if (!folder) return fail(folder.error());
    remove_leftovers_once();
    auto staging = StagingFolder::make(*folder);
    if (!staging) return fail(staging.error());
    folder_ = std::move(*folder);
    staging_.emplace(std::move(*staging));
    GCharPtr partial(
        g_build_filename(staging_->path().c_str(), (rules_->file_name(suggested_, 0) + ".part").c_str(), nullptr));
    partial_ = partial.get();
    return {};
  }

  // The complete file takes the first free name; what is there stays.
  void publish() {
    for (unsigned attempt = 0; attempt < kMaxAttempts; ++attempt) {
      std::string name = rules_->file_name(suggested_, attempt);
      GCharPtr target(g_build_filename(folder_.c_str(), name.c_str(), nullptr));
      auto placed = move_without_replacing(partial_, target.get());
      if (!placed) {
        report("could not save a download: " + placed.error());
        return;
      }
      if (*placed == Placed::moved) {
        static unsigned saved = 0;
        if (rules_->saved)
          send_notification(application_ ? application_() : nullptr, "download-" + std::to_string(++saved),
                            rules_->saved(folder_, name));
        return;
      }
    }
    report("could not save a download: no free name in " + folder_);
  }

  GObjectPtr<WebKitDownload> download_;
  std::shared_ptr<const DownloadRules> rules_;
  std::function<GApplication*()> application_;
  std::string origin_;  // named in diagnostics instead of the address
  std::string suggested_;
  std::string folder_;
  std::optional<StagingFolder> staging_;  // removed, with what is left in it, with the download
  std::string partial_;
  bool failed_ = false;
  bool stopped_ = false;
};

// The request as far as WebKit tells who made it.
std::optional<DownloadRequest> describe(WebKitDownload* download, WebKitWebView* view, ViewDownloads& state) {
  WebKitURIRequest* request = webkit_download_get_request(download);
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  auto address = parse(uri);
  bool top_level = !state.top_level_attachment.empty() && uri && state.top_level_attachment == uri;
  bool link = !state.link_download.empty() && uri && state.link_download == uri;
  state.top_level_attachment.clear();
  state.link_download.clear();
  if (!address) return std::nullopt;
  DownloadRequest described{std::move(*address), top_level, std::nullopt, std::nullopt, link};
  if (SoupMessageHeaders* headers = request ? webkit_uri_request_get_http_headers(request) : nullptr)
    described.referrer = parse(soup_message_headers_get_one(headers, "Referer"));
  described.top_document = parse(webkit_web_view_get_uri(view));
  return described;
}

struct Watcher {
  std::function<GApplication*()> application;
};

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
  WebKitWebView* view = webkit_download_get_web_view(download);
  ViewDownloads* state = downloads_of(view);
  if (!state || !state->rules || !state->rules->allow) {
    webkit_download_cancel(download);
    return;
  }
  auto request = describe(download, view, *state);
  if (!request || !state->rules->allow(*request)) {
    webkit_download_cancel(download);
    return;
  }
  std::string origin = request->address.origin().serialize();
  if (state->rules->max_at_once != 0 && under_way >= state->rules->max_at_once) {
    report("refused a download of " + origin + ": " + std::to_string(under_way) + " downloads are under way");
    webkit_download_cancel(download);
    return;
  }
  // Deletes itself when finished.
  new SavedDownload(download, state->rules, static_cast<Watcher*>(data)->application, std::move(origin));
}

}  // namespace

void watch_downloads(WebKitWebContext* context, std::function<GApplication*()> application) {
  g_idle_add_full(
      G_PRIORITY_LOW,
      [](gpointer) -> gboolean {
        remove_leftovers_once();
        return G_SOURCE_REMOVE;
      },
      nullptr, nullptr);
  g_signal_connect_data(context, "download-started", G_CALLBACK(on_download_started),
                        new Watcher{std::move(application)},
                        [](gpointer data, GClosure*) { delete static_cast<Watcher*>(data); }, GConnectFlags{});
}

void set_download_rules(WebKitWebView* view, std::optional<DownloadRules> rules) {
  auto* state = new ViewDownloads;
  if (rules) state->rules = std::make_shared<const DownloadRules>(std::move(*rules));
  g_object_set_data_full(G_OBJECT(view), kRulesKey, state,
                         [](gpointer data) { delete static_cast<ViewDownloads*>(data); });
}

void expect_link_download(WebKitWebView* view, const char* uri) {
  if (ViewDownloads* state = downloads_of(view)) state->link_download = uri ? uri : "";
}

bool download_top_level_attachment(WebKitWebView* view, WebKitResponsePolicyDecision* decision) {
  ViewDownloads* state = downloads_of(view);
  if (!state || !state->rules || !is_attachment(webkit_response_policy_decision_get_response(decision))) return false;
  const char* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(decision));
  state->top_level_attachment = uri ? uri : "";
  webkit_policy_decision_download(WEBKIT_POLICY_DECISION(decision));
  return true;
}

}  // namespace tovra::shell::gtk

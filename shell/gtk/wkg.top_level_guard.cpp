// The top-level guard: a content rule list compiled once per run. A load it
// blocks fails before its request is sent; the view then asks its navigation
// hook about the blocked address.
#include "wkg.top_level_guard.h"

#include <glib/gstdio.h>

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "gtk.ptr.h"

namespace tovra::shell::gtk {
namespace {

// WebKit's policy error code for a load that a content rule list blocked; the
// public enumeration has no name for it.
constexpr int kBlockedByContentBlocker = 104;

bool is_web_address(const url::Url& address) { return address.scheme() == "http" || address.scheme() == "https"; }

// The characters of an origin that WebKit's URL filter reads as syntax:
// the dots of a host, the brackets of an IPv6 address.
std::string escape_for_filter(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (std::string_view(".*+?^$()[]{}|\\").find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

std::string json_string(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// The origins' http(s) members, serialized the way WebKit writes the URLs
// that the rules are matched against.
std::vector<std::string> web_origins(const std::vector<std::string>& origins) {
  std::vector<std::string> out;
  for (const std::string& text : origins) {
    auto address = url::Url::parse(text);
    if (!address || !is_web_address(*address)) continue;
    std::string origin = address->origin().serialize();
    if (std::find(out.begin(), out.end(), origin) == out.end()) out.push_back(origin);
  }
  return out;
}

// The compile's state until WebKit answers: the store, the temporary folder
// it lives in and the manager to give the rule list to.
struct Compile {
  GObjectPtr<WebKitUserContentFilterStore> store;
  GCharPtr folder;
  GObjectPtr<WebKitUserContentManager> content;
};

constexpr const char* kIdentifier = "top-level-guard";

// The compiled list is held in memory once loaded, so its file can go.
void remove_store(Compile* compile) {
  webkit_user_content_filter_store_remove(
      compile->store.get(), kIdentifier, nullptr,
      [](GObject* store, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Compile> done(static_cast<Compile*>(data));
        webkit_user_content_filter_store_remove_finish(WEBKIT_USER_CONTENT_FILTER_STORE(store), result, nullptr);
        g_rmdir(done->folder.get());
      },
      compile);
}

void on_compiled(GObject* store, GAsyncResult* result, gpointer data) {
  auto* compile = static_cast<Compile*>(data);
  GErrorPtr error;
  WebKitUserContentFilter* filter =
      webkit_user_content_filter_store_save_finish(WEBKIT_USER_CONTENT_FILTER_STORE(store), result, out(error));
  if (filter) {
    webkit_user_content_manager_add_filter(compile->content.get(), filter);
    webkit_user_content_filter_unref(filter);
  } else {
    std::fprintf(stderr, "[desktop] pages of other sites are judged at their response, the top-level guard failed: %s\n",
                 error ? error->message : "unknown error");
  }
  remove_store(compile);
}

}  // namespace

TopLevelGuard::TopLevelGuard(const std::vector<std::string>& origins)
    : active_(!origins.empty()), allowed_(web_origins(origins)) {}

bool TopLevelGuard::stops(const url::Url& address) const {
  if (!active_ || !is_web_address(address)) return false;
  return std::find(allowed_.begin(), allowed_.end(), address.origin().serialize()) == allowed_.end();
}

void TopLevelGuard::install(WebKitUserContentManager* content) const {
  if (!active_) return;
  GErrorPtr error;
  GCharPtr folder(g_dir_make_tmp("tovra-rules-XXXXXX", out(error)));
  if (!folder) {
    std::fprintf(stderr, "[desktop] pages of other sites are judged at their response, no folder for the top-level guard: %s\n",
                 error ? error->message : "unknown error");
    return;
  }
  auto* compile = new Compile{adopt(webkit_user_content_filter_store_new(folder.get())), std::move(folder),
                              retain(content)};
  std::string rules = top_level_rule_list(allowed_);
  GBytesPtr source(g_bytes_new(rules.data(), rules.size()));
  webkit_user_content_filter_store_save(compile->store.get(), kIdentifier, source.get(), nullptr, on_compiled,
                                        compile);
}

std::string top_level_rule_list(const std::vector<std::string>& allowed) {
  // The trailing "/" ends the authority, so that neither a longer host nor
  // another port passes; an allowed origin's address may carry user info.
  const std::string document = R"("resource-type": ["document"], "load-context": ["top-frame"])";
  std::string rules = R"([{"trigger": {"url-filter": "^https?:", )" + document + R"(}, "action": {"type": "block"}})";
  for (const std::string& origin : allowed) {
    std::string_view text = origin;
    std::size_t authority = text.find("://") + 3;
    std::string filter = "^" + escape_for_filter(text.substr(0, authority)) + "([^/?#@]*@)?" +
                         escape_for_filter(text.substr(authority)) + "/";
    rules += R"(, {"trigger": {"url-filter": )" + json_string(filter) + ", " + document +
             R"(}, "action": {"type": "ignore-previous-rules"}})";
  }
  return rules + "]";
}

bool blocked_by_rule_list(const GError* error) {
  return g_error_matches(error, WEBKIT_POLICY_ERROR, kBlockedByContentBlocker);
}

}  // namespace tovra::shell::gtk

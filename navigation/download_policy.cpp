// Downloads of the content view: who may start one, and what the user is told.
#include "navigation/download_policy.h"

#include <string>

#include "app/diagnostics.h"
#include "app/web_url.h"
#include "navigation/download_names.h"

namespace tovra::navigation {
namespace {

// The address without its fragment, which a Referer never carries.
std::string_view without_fragment(const url::Url& address) {
  std::string_view href = address.href();
  return href.substr(0, href.find('#'));
}

// A blob: address counts by the origin that made it; data: has none.
bool is_web_app_origin(const url::Url& address, const url::Url& web_url) {
  return address.origin() == web_url.origin();
}

}  // namespace

DownloadDecision decide_download(const shell::DownloadRequest& request, const url::Url& web_url) {
  using enum DownloadDecision;
  const auto& referrer = request.referrer;
  bool from_top_frame = request.top_level_navigation ||
                        (referrer && request.top_document &&
                         without_fragment(*referrer) == without_fragment(*request.top_document));
  if (!from_top_frame) return not_the_top_frame;
  // The document that asked, and what it asked for, are the web app's own.
  if (!referrer || !is_web_app_origin(*referrer, web_url)) return not_the_web_app;
  if (!is_web_app_origin(request.address, web_url)) return not_the_web_app;
  return save;
}

shell::Notice saved_download_notice(std::string_view folder, std::string_view file_name) {
  return {"Descarga completada", "«" + std::string(file_name) + "» se guardó en " + std::string(folder)};
}

shell::DownloadRules content_download_rules() {
  shell::DownloadRules rules;
  rules.allow = [](const shell::DownloadRequest& request) {
    DownloadDecision decision = decide_download(request, web_url());
    if (decision == DownloadDecision::save) return true;
    // The origin only: the rest of a refused address is no one's business.
    diagnostic("refused a download of " + request.address.origin().serialize() +
               (decision == DownloadDecision::not_the_top_frame ? ": not started by the web app's page"
                                                                : ": not the web app's"));
    return false;
  };
  rules.file_name = download_file_name;
  rules.saved = saved_download_notice;
  return rules;
}

}  // namespace tovra::navigation

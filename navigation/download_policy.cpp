// Downloads of the content view: who may start one, and what the user is told.
#include "navigation/download_policy.h"

#include <string>

#include "config/web_url.h"
#include "navigation/download_names.h"
#include "tovra/diagnostics.h"

namespace tovra::navigation {
namespace {

// A blob: address counts by the origin that made it; data: has none.
bool is_web_app_origin(const url::Url& address, const url::Url& web_url) {
  return address.origin() == web_url.origin();
}

}  // namespace

DownloadDecision decide_download(const shell::DownloadRequest& request, const url::Url& web_url) {
  using enum DownloadDecision;
  if (!request.top_level_navigation && !request.top_document_link) return not_the_top_frame;
  // The document that asked: the one that navigated the top frame, or the
  // top document whose link was clicked.
  const auto& asking = request.top_level_navigation ? request.referrer : request.top_document;
  if (!asking || !is_web_app_origin(*asking, web_url)) return not_the_web_app;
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
  rules.max_bytes = kMaxDownloadBytes;
  rules.max_at_once = kMaxDownloadsAtOnce;
  return rules;
}

}  // namespace tovra::navigation

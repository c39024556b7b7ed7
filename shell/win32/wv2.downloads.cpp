// A view's downloads: the program's rule decides at DownloadStarting; an
// allowed download is written by the engine into a staging folder of its
// own inside the download folder (the engine overwrites whatever is at the
// result path when it finishes), and when it has completed the file moves
// out under the first free name of the rules', and the user is told in a
// toast. The engine's own download dialog is hidden: it would point at the
// staging folder.
#include "wv2.downloads.h"

#include <cstdio>
#include <memory>
#include <optional>

#include "win32.download_files.h"
#include "win32.tasks.h"
#include "win32.toast.h"

namespace tovra::shell::wv2 {
namespace {

constexpr unsigned kMaxAttempts = 1000;

void report(const std::string& line) { std::fprintf(stderr, "[desktop] %s\n", line.c_str()); }

std::optional<url::Url> parsed(const std::string& address) {
  auto url = url::Url::parse(address);
  if (!url) return std::nullopt;
  return std::move(*url);
}

std::string current_address(ICoreWebView2* view) {
  LPWSTR source = nullptr;
  return SUCCEEDED(view->get_Source(&source)) ? take_string(source) : std::string();
}

std::wstring folder_of(const std::wstring& path) {
  const auto end = path.find_last_of(L"\\/");
  return end == std::wstring::npos ? std::wstring() : path.substr(0, end);
}
std::wstring name_of(const std::wstring& path) { return path.substr(path.find_last_of(L"\\/") + 1); }

// One allowed download, from its start to its end.
struct SavedDownload {
  std::shared_ptr<const DownloadRules> rules;
  std::string app_id;
  std::string suggested;  // the engine's name for the file
  std::wstring folder, staging, partial;

  // The complete file takes the first free name; what is there stays.
  void publish() {
    for (unsigned attempt = 0; attempt < kMaxAttempts; ++attempt) {
      const std::string name = rules->file_name(suggested, attempt);
      auto placed = win32::move_without_replacing(partial, folder + L"\\" + win32::wide(name));
      if (!placed) return report("could not save a download: " + placed.error());
      if (*placed == win32::Placed::taken) continue;
      if (rules->saved)
        // The system's calls may run a message loop: not inside the engine's handler.
        win32::post_task([app_id = app_id, notice = rules->saved(win32::utf8(folder), name)] {
          if (auto shown = win32::show_toast(app_id, notice); !shown)
            report("could not show the notice \"" + notice.title + "\": " + shown.error());
        });
      return;
    }
    report("could not save a download: no free name in " + win32::utf8(folder));
  }

  // Follows the download to its end; the staging folder goes then.
  void follow(ICoreWebView2DownloadOperation* operation, std::shared_ptr<SavedDownload> self) {
    EventRegistrationToken token;
    operation->add_StateChanged(handler<ICoreWebView2StateChangedEventHandler>(
                                    [self](ICoreWebView2DownloadOperation* sender, IUnknown*) {
                                      COREWEBVIEW2_DOWNLOAD_STATE state{};
                                      if (sender == nullptr || FAILED(sender->get_State(&state))) return S_OK;
                                      self->changed(sender, state);
                                      return S_OK;
                                    })
                                    .Get(),
                                &token);
  }

  void changed(ICoreWebView2DownloadOperation* operation, COREWEBVIEW2_DOWNLOAD_STATE state) {
    if (staging.empty() || state == COREWEBVIEW2_DOWNLOAD_STATE_IN_PROGRESS) return;
    if (state == COREWEBVIEW2_DOWNLOAD_STATE_INTERRUPTED) {
      // A download the engine may resume keeps its partial file.
      BOOL resumable = FALSE;
      if (SUCCEEDED(operation->get_CanResume(&resumable)) && resumable) return;
      COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON reason{};
      if (SUCCEEDED(operation->get_InterruptReason(&reason)) &&
          reason != COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_USER_CANCELED)
        report("a download did not finish: the engine's interrupt reason " + std::to_string(static_cast<int>(reason)));
    }
    if (state == COREWEBVIEW2_DOWNLOAD_STATE_COMPLETED) publish();
    win32::remove_staging_folder(staging);
    staging.clear();
  }
};

HRESULT start(ICoreWebView2* sender, ICoreWebView2DownloadStartingEventArgs* args,
              const std::shared_ptr<const DownloadRules>& rules, const std::string& app_id,
              const std::function<ViewNavigation()>& navigation) {
  ComPtr<ICoreWebView2DownloadOperation> operation;
  LPWSTR uri = nullptr;
  if (!rules || FAILED(args->get_DownloadOperation(&operation)) || FAILED(operation->get_Uri(&uri)))
    return args->put_Cancel(TRUE);
  std::string address_text = take_string(uri);
  auto address = url::Url::parse(address_text);
  // The engine names neither the frame nor the document that asked for a
  // download: only the answer to the view's own top-level navigation counts
  // as the top frame's, asked for by the document its request names as Referer.
  const ViewNavigation now = navigation();
  const bool top_level = !now.navigating.empty() && now.navigating == address_text;
  DownloadRequest request{address ? *address : url::Url::parse("about:blank").value(), top_level,
                          top_level ? parsed(now.referrer) : std::nullopt, parsed(current_address(sender))};
  if (!address || !rules->allow || !rules->allow(request)) return args->put_Cancel(TRUE);

  LPWSTR proposed = nullptr;
  if (FAILED(args->get_ResultFilePath(&proposed)) || proposed == nullptr) return args->put_Cancel(TRUE);
  const std::wstring path = win32::wide(take_string(proposed));
  auto saved = std::make_shared<SavedDownload>();
  saved->rules = rules;
  saved->app_id = app_id;
  saved->suggested = win32::utf8(name_of(path));
  saved->folder = folder_of(path);
  auto staging = win32::make_staging_folder(saved->folder);
  if (saved->folder.empty() || !staging) {
    report("could not save a download: " + (staging ? "the engine proposed no folder" : staging.error()));
    return args->put_Cancel(TRUE);
  }
  saved->staging = *staging;
  saved->partial = saved->staging + L"\\" + win32::wide(rules->file_name(saved->suggested, 0));
  if (FAILED(args->put_ResultFilePath(saved->partial.c_str()))) {
    win32::remove_staging_folder(saved->staging);
    return args->put_Cancel(TRUE);
  }
  args->put_Handled(TRUE);
  saved->follow(operation.Get(), saved);
  return S_OK;
}

}  // namespace

void bind_downloads(ICoreWebView2* view, const std::optional<DownloadRules>& rules, const std::string& app_id,
                    std::function<ViewNavigation()> navigation) {
  ComPtr<ICoreWebView2_4> downloads;
  if (FAILED(view->QueryInterface(IID_PPV_ARGS(&downloads)))) return;
  auto shared = rules && rules->file_name ? std::make_shared<const DownloadRules>(*rules) : nullptr;
  EventRegistrationToken token;
  downloads->add_DownloadStarting(
      handler<ICoreWebView2DownloadStartingEventHandler>(
          [shared, app_id, navigation](ICoreWebView2* sender, ICoreWebView2DownloadStartingEventArgs* args) {
            if (sender == nullptr || args == nullptr) return S_OK;
            return start(sender, args, shared, app_id, navigation);
          })
          .Get(),
      &token);
}

}  // namespace tovra::shell::wv2

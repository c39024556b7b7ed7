// The fake engine's downloads end as the engine's do: the file goes to the
// result path as it stands when the download finishes, whatever is there.
#include "fake_downloads.h"

#include <filesystem>

namespace tovra::shell::wv2::fake {

void DownloadOperation::finish(const std::string& content) {
  if (state_ != COREWEBVIEW2_DOWNLOAD_STATE_IN_PROGRESS) return;
  const std::filesystem::path target(win32::wide(path_));
  std::error_code ignored;
  std::filesystem::create_directories(target.parent_path(), ignored);
  HANDLE file = CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  const bool saved = file != INVALID_HANDLE_VALUE &&
                     WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr) &&
                     written == content.size();
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  if (!saved) {
    reason_ = COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_FILE_FAILED;
    record("download\tinterrupted\t" + path_ + "\tcould not write the file");
    change_state(COREWEBVIEW2_DOWNLOAD_STATE_INTERRUPTED);
    return;
  }
  record("download\tcompleted\t" + path_);
  change_state(COREWEBVIEW2_DOWNLOAD_STATE_COMPLETED);
}

void DownloadOperation::interrupt() {
  if (state_ != COREWEBVIEW2_DOWNLOAD_STATE_IN_PROGRESS) return;
  reason_ = COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_NETWORK_FAILED;
  record("download\tinterrupted\t" + path_);
  change_state(COREWEBVIEW2_DOWNLOAD_STATE_INTERRUPTED);
}

void DownloadOperation::change_state(COREWEBVIEW2_DOWNLOAD_STATE state) {
  state_ = state;
  ComPtr<DownloadOperation> self(this);
  state_changed_.raise(static_cast<ICoreWebView2DownloadOperation*>(this), static_cast<IUnknown*>(nullptr));
}

}  // namespace tovra::shell::wv2::fake

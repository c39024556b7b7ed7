// The first page of a view that waits for another's (first_page_after),
// and the end of a leader's first page.
#include "wv2.first_page_wait.h"

#include <cstdio>

#include "tovra/shell/local_pages.h"
#include "win32.tasks.h"
#include "wv2.webview.h"

namespace tovra::shell::wv2 {

void FirstPageEnd::reached() {
  if (reached_) return;
  reached_ = true;
  for (auto& go : waiting_) win32::post_task(std::move(go));
  waiting_.clear();
}

void FirstPageEnd::then(std::function<void()> go) {
  if (reached_)
    win32::post_task(std::move(go));
  else
    waiting_.push_back(std::move(go));
}

void end_first_page_on_process_failure(ICoreWebView2* view, std::shared_ptr<FirstPageEnd> end) {
  EventRegistrationToken token;
  view->add_ProcessFailed(handler<ICoreWebView2ProcessFailedEventHandler>(
                              [end](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs*) {
                                end->reached();
                                return S_OK;
                              })
                              .Get(),
                          &token);
}

void start_after(FirstPageEnd& leader, std::function<void()> start, std::chrono::milliseconds patience) {
  auto once = std::make_shared<std::function<void()>>(std::move(start));
  auto go = [once] {
    if (!*once) return;
    auto first = std::move(*once);
    *once = nullptr;
    first();
  };
  leader.then(go);
  win32::post_task_after(patience, go);
}

Status Wv2WebView::open_first_page() {
  if (first_page_opened_) return {};
  first_page_opened_ = true;
  const std::string& page = options_.first_page;
  const std::wstring address = win32::wide(local_page_address(page.starts_with('/') ? page : "/" + page));
  // Closed with the engine's browser process: the view opens it again once
  // it has a new one (wv2.recovery).
  if (!view_) return {};
  const HRESULT result = view_->Navigate(address.c_str());
  if (FAILED(result)) return fail("the view could not open its first page: " + describe(result));
  return {};
}

void Wv2WebView::open_first_page_after(Wv2WebView& leader) {
  start_after(*leader.first_page_end_, [this, alive = alive_] {
    if (!*alive) return;
    if (auto opened = open_first_page(); !opened)
      std::fprintf(stderr, "[desktop] %s: %s\n", label_.c_str(), opened.error().c_str());
  });
}

}  // namespace tovra::shell::wv2

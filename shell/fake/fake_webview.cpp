// The fake web view: bounds, focus and the current address, with the page's
// side (navigation requests, new-window requests, load results) played by tests.
#include <cmath>

#include "tovra/shell/fake.h"
#include "tovra/shell/local_pages.h"

namespace tovra::shell::fake {

FakeWebView::FakeWebView(FakeApp& app, FakeWindow& window, WebViewOptions options)
    : app_(app), window_(window), options_(std::move(options)) {
  double scale = window_.scale_factor().ok() ? *window_.scale_factor() : 1.0;
  position_ = {static_cast<std::int32_t>(std::lround(options_.position.x * scale)),
               static_cast<std::int32_t>(std::lround(options_.position.y * scale))};
  size_ = {static_cast<std::uint32_t>(std::lround(options_.size.width * scale)),
           static_cast<std::uint32_t>(std::lround(options_.size.height * scale))};
  if (!options_.first_page.empty()) address_ = local_page_address("/" + options_.first_page);
}

Status FakeWebView::command(std::string_view op, std::string_view arguments) {
  std::string key = "view " + options_.label + " " + std::string(op);
  app_.record(arguments.empty() ? key : key + " " + std::string(arguments));
  if (app_.should_fail(key)) return fail(key + " failed");
  return {};
}

Status FakeWebView::set_position(PhysicalPosition position) {
  if (auto s = command("set_position", std::to_string(position.x) + "," + std::to_string(position.y)); !s)
    return s;
  position_ = position;
  return {};
}

Status FakeWebView::set_size(PhysicalSize size) {
  if (auto s = command("set_size", std::to_string(size.width) + "x" + std::to_string(size.height)); !s)
    return s;
  size_ = size;
  return {};
}

Status FakeWebView::set_focus() {
  if (auto s = command("set_focus"); !s) return s;
  focused_ = true;
  return {};
}

Status FakeWebView::navigate(const url::Url& address, AddressSecrecy secrecy) {
  // "<address> no-store" for an address the engine must not keep on disk.
  std::string arguments = address.href();
  if (secrecy == AddressSecrecy::secret) arguments += " no-store";
  if (auto s = command("navigate", arguments); !s) return s;
  address_ = address.href();
  secret_ = secrecy == AddressSecrecy::secret;
  return {};
}

Status FakeWebView::watch_load_failures(std::function<void(WebView&, const LoadFailure&)> watcher) {
  if (auto s = command("watch_load_failures"); !s) return s;
  watchers_.push_back(std::move(watcher));
  return {};
}

bool FakeWebView::request_navigation(const url::Url& target) {
  bool allowed = !options_.on_navigation || options_.on_navigation(target);
  if (allowed) {
    address_ = target.href();
    secret_ = false;
  }
  return allowed;
}

NewWindowResponse FakeWebView::request_new_window(const url::Url& target) {
  if (!options_.on_new_window) return NewWindowResponse::allow;
  return options_.on_new_window(target);
}

void FakeWebView::finish_load(bool succeeded) {
  if (options_.on_page_load) options_.on_page_load(succeeded);
}

void FakeWebView::fail_load(const LoadFailure& failure) {
  auto watchers = watchers_;
  for (auto& watcher : watchers) watcher(*this, failure);
}

void FakeWebView::end_process(ProcessEndReason reason) {
  if (options_.on_process_gone) options_.on_process_gone(*this, ProcessGone{address_, secret_, reason});
}

}  // namespace tovra::shell::fake

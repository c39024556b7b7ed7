// The fake engine names its views by the order the program made them
// ("view1", "view2"), an order that is the program's to choose: tests know
// a view by the page it was first sent to instead.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace tovra::shell::wv2::fake {

// The name of the view whose first Navigate, among the engine's record
// lines, went to `address`; empty while no view's has.
inline std::string view_first_sent_to(const std::vector<std::string>& lines, std::string_view address) {
  constexpr std::string_view kNavigate = "\tNavigate\t";
  std::vector<std::string> sent;  // views whose first Navigate went elsewhere
  for (const std::string& line : lines) {
    const std::size_t at = line.find(kNavigate);
    if (at == std::string::npos || !line.starts_with("view")) continue;
    std::string view = line.substr(0, at);
    if (std::find(sent.begin(), sent.end(), view) != sent.end()) continue;
    if (std::string_view(line).substr(at + kNavigate.size()) == address) return view;
    sent.push_back(std::move(view));
  }
  return {};
}

// The program's two views by their first pages.
inline constexpr std::string_view kTitleBarPage = "http://tovra.localhost/titlebar.html";
inline constexpr std::string_view kConnectionPage = "http://tovra.localhost/index.html";

}  // namespace tovra::shell::wv2::fake

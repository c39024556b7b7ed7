// The permission table and its check.
#include "window/permissions.h"

#include <algorithm>

#include "tovra/shell/local_pages.h"
#include "tovra/url/url.h"
#include "window/label_pattern.h"

namespace tovra::window {

namespace {

// An empty list matches nothing, so a rule without window patterns can apply through its view
// patterns only, and the other way round.
bool any_matches(const std::vector<std::string>& patterns, std::string_view text) {
  return std::any_of(patterns.begin(), patterns.end(),
                     [&](const std::string& pattern) { return label_matches(pattern, text); });
}

// The page has to fit first; after that a match on either the view label or the window label is
// enough.
bool rule_matches(const PermissionRule& rule, const shell::InvokeRequest& request, bool local) {
  bool origin_fits = rule.local_pages_only()
                         ? local
                         : !local && any_matches(rule.remote_address_patterns, request.page_address);
  if (!origin_fits) return false;
  return any_matches(rule.view_patterns, request.view_label) ||
         any_matches(rule.window_patterns, request.window_label);
}

PermissionTable build_program_table() {
  PermissionTable table;
  for (const char* command : {"minimize", "toggle_maximize", "close", "is_maximized", "start_dragging",
                              "internal_toggle_maximize"}) {
    // The fields are command, window patterns, view patterns and remote addresses. The last is
    // empty, which makes each rule local only; `denied` stays empty.
    table.allowed[command].push_back(PermissionRule{command, {}, {"titlebar"}, {}});
  }
  return table;
}

}  // namespace

const PermissionTable& program_permission_table() {
  // Built once, on the first call, and kept until the program ends, so rule pointers into it stay
  // valid.
  static const PermissionTable table = build_program_table();
  return table;
}

// Looks at grants alone, so true does not promise that a call will pass: a denial or the page's
// address can still refuse it.
bool has_grants(const PermissionTable& table, std::string_view window_label, std::string_view view_label) {
  for (const auto& [command, rules] : table.allowed)
    for (const auto& rule : rules)
      if (any_matches(rule.view_patterns, view_label) || any_matches(rule.window_patterns, window_label)) return true;
  return false;
}

bool is_local_page_call(const shell::InvokeRequest& request) {
  if (!request.from_main_frame) return false;
  // An address that does not parse is not local.
  auto address = url::Url::parse(request.page_address);
  return address && shell::is_local_page(*address);
}

Result<std::vector<const PermissionRule*>> check_permission(const PermissionTable& table,
                                                            const shell::InvokeRequest& request) {
  const bool local = is_local_page_call(request);
  auto refusal = [&] {
    return fail("the permission table does not allow the command " + request.command + " here");
  };
  // Denials come first, and one match ends the check before any grant is looked at.
  if (auto denied = table.denied.find(request.command); denied != table.denied.end())
    for (const auto& rule : denied->second)
      if (rule_matches(rule, request, local)) return refusal();

  auto allowed = table.allowed.find(request.command);
  if (allowed == table.allowed.end()) return refusal();
  std::vector<const PermissionRule*> granted;
  for (const auto& rule : allowed->second)
    if (rule_matches(rule, request, local)) granted.push_back(&rule);
  if (granted.empty()) return refusal();
  return granted;
}

}  // namespace tovra::window

// Which page may call which native command: the permission table compiled
// into the executable, and the check every call passes before it runs.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "tovra/result.h"
#include "tovra/shell/app.h"

namespace tovra::window {

struct PermissionRule {
  std::string command;
  std::vector<std::string> window_patterns;  // label globs
  std::vector<std::string> view_patterns;    // label globs
  // Empty: the rule covers local pages only. Otherwise it covers remote pages
  // whose full address matches one of these globs, and no local page.
  std::vector<std::string> remote_address_patterns;
  bool local_pages_only() const { return remote_address_patterns.empty(); }
};

// Read-only once built. Rules are kept by command name; a matching denial
// wins over any grant. (The program's rules carry no scopes, so none are kept.)
struct PermissionTable {
  std::map<std::string, std::vector<PermissionRule>, std::less<>> allowed;
  std::map<std::string, std::vector<PermissionRule>, std::less<>> denied;
};

// The program's table: the set `titlebar` grants the six window commands to
// the view labelled "titlebar" while it shows a local page.
const PermissionTable& program_permission_table();

// True when some grant can apply to calls from the view `view_label` of the
// window `window_label`, whatever the page; a view for which this is false
// needs no command bridge at all.
bool has_grants(const PermissionTable& table, std::string_view window_label, std::string_view view_label);

// A call counts as coming from a local page only when the calling document is
// served from the local page origin and is the view's main frame: a child
// frame, whatever its address, never does.
bool is_local_page_call(const shell::InvokeRequest& request);

// The matching grants, or the refusal text that the page's call fails with.
Result<std::vector<const PermissionRule*>> check_permission(const PermissionTable& table,
                                                            const shell::InvokeRequest& request);

}  // namespace tovra::window

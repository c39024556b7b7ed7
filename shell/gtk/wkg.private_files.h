// The engine's own files (cookies, website data, its cache) are the user's
// alone. WebKit's processes create them with the modes the umask leaves
// (0644 under the usual 022), and the umask stays as the user set it for the
// program's other files and the programs it starts: the folders the engine
// writes into carry a default ACL instead, which new files and folders there
// take their modes from.
#pragma once

#include <string>

namespace tovra::shell::gtk {

// Gives `folder` a default ACL without group or other access (new files
// 0600, new folders 0700) and takes group and other access from what is in
// it already. A folder with a default ACL of its own keeps it, and its files
// their modes. Where the file system keeps no ACLs, what is there is
// tightened at each start. Best effort: a failure leaves things as they were.
void keep_files_private(const std::string& folder);

}  // namespace tovra::shell::gtk

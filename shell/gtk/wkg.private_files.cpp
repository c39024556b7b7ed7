// A default ACL of the three base entries only: the kernel then takes a new
// file's or folder's group and other bits from it instead of the umask, and
// nothing else about the files changes (no extended entries to show).
#include "wkg.private_files.h"

#include <acl/libacl.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tovra::shell::gtk {
namespace {

bool has_default_acl(const std::string& folder) {
  acl_t acl = acl_get_file(folder.c_str(), ACL_TYPE_DEFAULT);
  if (!acl) return false;
  bool present = acl_entries(acl) > 0;
  acl_free(acl);
  return present;
}

bool set_private_default_acl(const std::string& folder) {
  acl_t acl = acl_from_text("u::rwx,g::---,o::---");
  if (!acl) return false;
  bool set = acl_set_file(folder.c_str(), ACL_TYPE_DEFAULT, acl) == 0;
  acl_free(acl);
  return set;
}

// Takes group and other access from every file and folder of the user's
// under `folder`; links are neither followed nor changed.
void tighten_tree(const std::string& folder) {
  nftw(
      folder.c_str(),
      [](const char* path, const struct stat* info, int kind, FTW*) {
        if ((kind == FTW_F || kind == FTW_D || kind == FTW_DP) && info->st_uid == geteuid() &&
            (info->st_mode & 077) != 0)
          fchmodat(AT_FDCWD, path, info->st_mode & 07700, AT_SYMLINK_NOFOLLOW);
        return 0;
      },
      16, FTW_PHYS | FTW_MOUNT);
}

}  // namespace

void keep_files_private(const std::string& folder) {
  if (has_default_acl(folder)) return;
  // What earlier runs left with the umask's modes is tightened once, when
  // the ACL arrives; without ACLs, at every start.
  set_private_default_acl(folder);
  tighten_tree(folder);
}

}  // namespace tovra::shell::gtk

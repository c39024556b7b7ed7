// A download must never replace, truncate or remove a file of the user's:
// the engine writes into a folder of our own, and the finished file is moved
// out under a name only if that name is free, in one step the kernel checks.
#include "gio.download_files.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <glib/gstdio.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "gtk.ptr.h"

namespace tovra::shell::gtk {
namespace {

constexpr int kPrivate = 0700;

bool same_folder(const char* a, const char* b) {
  struct stat sa{}, sb{};
  return stat(a, &sa) == 0 && stat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::string errno_text(const std::string& what, int error) { return what + ": " + std::strerror(error); }

}  // namespace

Result<std::string> download_folder() {
  const char* home = g_get_home_dir();
  const char* configured = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  std::string folder;
  if (configured && *configured && !same_folder(configured, home)) {
    folder = configured;
  } else {
    GCharPtr fallback(g_build_filename(home, "Downloads", nullptr));
    folder = fallback.get();
  }
  if (g_mkdir_with_parents(folder.c_str(), kPrivate) != 0)
    return fail(errno_text("could not create the download folder " + folder, errno));
  struct stat st{};
  if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return fail(folder + " is not a folder");
  return folder;
}

Result<std::string> make_staging_folder(const std::string& folder) {
  GCharPtr pattern(g_build_filename(folder.c_str(), ".descarga-XXXXXX", nullptr));
  if (!g_mkdtemp_full(pattern.get(), kPrivate))
    return fail(errno_text("could not create a folder in " + folder, errno));
  return std::string(pattern.get());
}

void remove_staging_folder(const std::string& staging) {
  if (GDir* dir = g_dir_open(staging.c_str(), 0, nullptr)) {
    while (const char* name = g_dir_read_name(dir)) {
      GCharPtr path(g_build_filename(staging.c_str(), name, nullptr));
      g_unlink(path.get());
    }
    g_dir_close(dir);
  }
  g_rmdir(staging.c_str());
}

Result<Placed> move_without_replacing(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return Placed::moved;
  if (errno == EEXIST) return Placed::taken;
  // File systems without the exclusive rename: a new link fails on an
  // existing name just the same.
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
    return fail(errno_text("could not move " + from + " to " + to, errno));
  if (link(from.c_str(), to.c_str()) == 0) {
    g_unlink(from.c_str());
    return Placed::moved;
  }
  if (errno == EEXIST) return Placed::taken;
  if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS)
    return fail(errno_text("could not link " + from + " to " + to, errno));
  // Nor links (FAT and the like): a copy into a file created exclusively.
  auto source = adopt(g_file_new_for_path(from.c_str()));
  auto target = adopt(g_file_new_for_path(to.c_str()));
  GErrorPtr error;
  if (g_file_copy(source.get(), target.get(), G_FILE_COPY_NOFOLLOW_SYMLINKS, nullptr, nullptr, nullptr, out(error))) {
    g_unlink(from.c_str());
    return Placed::moved;
  }
  if (g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_EXISTS)) return Placed::taken;
  return fail("could not copy " + from + " to " + to + ": " + (error ? error->message : "unknown error"));
}

}  // namespace tovra::shell::gtk

// A download must never replace, truncate or remove a file of the user's:
// the engine writes into a folder of our own, and the finished file is moved
// out under a name only if that name is free, in one step the kernel checks.
#include "gio.download_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <gio/gio.h>
#include <glib/gstdio.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include "gtk.ptr.h"

namespace tovra::shell::gtk {
namespace {

constexpr int kPrivate = 0700;

bool same_folder(const char* a, const char* b) {
  struct stat sa{}, sb{};
  return stat(a, &sa) == 0 && stat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::string errno_text(const std::string& what, int error) { return what + ": " + std::strerror(error); }

constexpr std::string_view kStagingPrefix = ".descarga-";

// ".descarga-" and the six letters or digits that g_mkdtemp puts in.
bool is_staging_name(std::string_view name) {
  if (!name.starts_with(kStagingPrefix) || name.size() != kStagingPrefix.size() + 6) return false;
  return std::all_of(name.begin() + kStagingPrefix.size(), name.end(), [](char c) { return g_ascii_isalnum(c); });
}

// Removes the files in the open folder `fd` (a staging folder holds the
// engine's one partial file); a folder inside stays, and so does the folder.
void empty_folder(int fd) {
  int listing = dup(fd);
  DIR* dir = listing >= 0 ? fdopendir(listing) : nullptr;
  if (!dir) {
    if (listing >= 0) close(listing);
    return;
  }
  while (const dirent* entry = readdir(dir)) {
    std::string_view name(entry->d_name);
    if (name != "." && name != "..") unlinkat(fd, entry->d_name, 0);
  }
  closedir(dir);
}

}  // namespace

std::string download_folder_path() {
  const char* home = g_get_home_dir();
  const char* configured = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  if (configured && *configured && !same_folder(configured, home)) return configured;
  GCharPtr fallback(g_build_filename(home, "Downloads", nullptr));
  return fallback.get();
}

Result<std::string> download_folder() {
  std::string folder = download_folder_path();
  if (g_mkdir_with_parents(folder.c_str(), kPrivate) != 0)
    return fail(errno_text("could not create the download folder " + folder, errno));
  struct stat st{};
  if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return fail(folder + " is not a folder");
  return folder;
}

Result<StagingFolder> StagingFolder::make(const std::string& folder) {
  GCharPtr pattern(g_build_filename(folder.c_str(), (std::string(kStagingPrefix) + "XXXXXX").c_str(), nullptr));
  if (!g_mkdtemp_full(pattern.get(), kPrivate))
    return fail(errno_text("could not create a folder in " + folder, errno));
  int lock = open(pattern.get(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (lock >= 0) flock(lock, LOCK_EX | LOCK_NB);
  return StagingFolder(pattern.get(), lock);
}

StagingFolder::StagingFolder(StagingFolder&& other) noexcept
    : path_(std::exchange(other.path_, std::string())), lock_(std::exchange(other.lock_, -1)) {}

StagingFolder::~StagingFolder() {
  if (path_.empty()) return;
  int fd = lock_ >= 0 ? lock_ : open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) {
    empty_folder(fd);
    close(fd);
  }
  g_rmdir(path_.c_str());
}

void remove_leftover_staging_folders(const std::string& folder) {
  int parent = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parent < 0) return;
  std::vector<std::string> leftovers;
  if (GDir* dir = g_dir_open(folder.c_str(), 0, nullptr)) {
    while (const char* name = g_dir_read_name(dir))
      if (is_staging_name(name)) leftovers.emplace_back(name);
    g_dir_close(dir);
  }
  for (const std::string& name : leftovers) {
    // Never through a link, only the user's own folder, and none that a
    // running download holds.
    int staging = openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (staging < 0) continue;
    struct stat st{};
    if (fstat(staging, &st) == 0 && st.st_uid == geteuid() && flock(staging, LOCK_EX | LOCK_NB) == 0) {
      empty_folder(staging);
      unlinkat(parent, name.c_str(), AT_REMOVEDIR);
    }
    close(staging);
  }
  close(parent);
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

// The program's own folders in the user's profile hold cookies, website data,
// the cache and the window state: they are the user's alone (0700), whatever
// the umask. Folders above them that exist already are the user's business
// and keep their modes.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "tovra/result.h"

namespace tovra {

// Creates `folder`, and those of its parents that are missing, with mode
// 0700. An existing `folder` of the user's with wider modes is tightened to
// 0700; a symbolic link in its place is left as it is.
inline Status make_private_directory(const std::filesystem::path& folder) {
  if (folder.empty()) return {};
  std::filesystem::path partial;
  for (const auto& part : folder) {
    partial /= part;
    if (::mkdir(partial.c_str(), 0700) == 0 || errno == EEXIST) continue;
    // An existing folder in a place the user may not write to (the root).
    const int error = errno;
    if (struct stat info {}; ::stat(partial.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) continue;
    return fail("could not create " + partial.string() + ": " + std::strerror(error));
  }
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ELOOP) return {};
    return fail("could not open " + folder.string() + ": " + std::strerror(errno));
  }
  struct stat info {};
  Status status;
  if (::fstat(fd, &info) == 0 && info.st_uid == ::geteuid() && (info.st_mode & 077) != 0 &&
      ::fchmod(fd, 0700) != 0)
    status = fail("could not restrict " + folder.string() + ": " + std::strerror(errno));
  ::close(fd);
  return status;
}

}  // namespace tovra

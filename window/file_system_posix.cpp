// Linux: mkstemp, fsync and rename, and the XDG configuration folder.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "tovra/private_directory.h"
#include "window/replace_file.h"
#include "window/window_state_file.h"

namespace tovra::window {
namespace {

// Reads errno, so it has to run before any cleanup call that may overwrite it.
std::string errno_text(const std::string& what) { return what + ": " + std::strerror(errno); }

}  // namespace

Status replace_file(const std::filesystem::path& file, std::string_view text) {
  // mkstemp makes the file 0600.
  std::string temporary = (file.parent_path() / (file.filename().string() + ".XXXXXX")).string();
  // mkstemp fills in the X characters in place, so `temporary` holds the real name from here on.
  // Being in the same folder keeps the later rename within one file system, which rename requires.
  int fd = mkstemp(temporary.data());
  if (fd < 0) return fail(errno_text("could not create a file beside " + file.string()));

  auto give_up = [&](const std::string& why) {
    // The message is built first because close and unlink can change errno.
    Error error = fail(errno_text(why));
    ::close(fd);
    ::unlink(temporary.c_str());
    return error;
  };
  std::size_t written = 0;
  // A write may take fewer bytes than offered: of 100 bytes, 60 may go first and the next call
  // offers the 40 from offset 60. Empty text skips the loop and gives an empty file.
  while (written < text.size()) {
    ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return give_up("could not write " + temporary);
    written += static_cast<std::size_t>(n);
  }
  // Flushed before the rename, or a crash could leave the final name on a file whose data never
  // reached the disk.
  if (::fsync(fd) != 0) return give_up("could not flush " + temporary);
  // give_up is not used from here on, since it would close the descriptor a second time.
  if (::close(fd) != 0) {
    Error error = fail(errno_text("could not close " + temporary));
    ::unlink(temporary.c_str());
    return error;
  }
  if (::rename(temporary.c_str(), file.c_str()) != 0) {
    Error error = fail(errno_text("could not replace " + file.string()));
    ::unlink(temporary.c_str());
    return error;
  }
  // Make the rename itself durable; a failure here leaves a whole file either way.
  if (int dir = ::open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return {};
}

Status make_private_folder(const std::filesystem::path& folder) { return make_private_directory(folder); }

std::optional<std::string> read_regular_file(const std::filesystem::path& file, std::size_t max_bytes) {
  // O_NONBLOCK lets the open of a FIFO without a writer return at once, and O_NOCTTY keeps a
  // terminal from becoming the controlling one.
  int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  // Checked on the open descriptor, not the path, so the file examined is the one that is read.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > static_cast<off_t>(max_bytes))
    return std::nullopt;
  // One byte more than allowed tells a file that grew since the fstat.
  std::string text(max_bytes + 1, '\0');
  std::size_t length = 0;
  while (length < text.size()) {
    ssize_t n = ::read(fd, text.data() + length, text.size() - length);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    length += static_cast<std::size_t>(n);
  }
  if (length > max_bytes) return std::nullopt;
  text.resize(length);
  return text;
}

Result<std::filesystem::path> window_state_directory(std::string_view identifier) {
  // The XDG rule: a relative $XDG_CONFIG_HOME is invalid and ignored.
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/')
    return std::filesystem::path(config) / identifier;
  if (const char* home = std::getenv("HOME"); home && home[0] == '/')
    return std::filesystem::path(home) / ".config" / identifier;
  return fail("neither XDG_CONFIG_HOME nor HOME is an absolute path");
}

}  // namespace tovra::window

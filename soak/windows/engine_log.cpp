// Reads what the fake engine appended since the last look; a line still
// being written waits for its end.
#include "engine_log.h"

#include <windows.h>

#include <vector>

namespace tovra::soak {
namespace {

std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
    out.push_back(line.substr(start, tab - start));
  out.push_back(line.substr(start));
  return out;
}

}  // namespace

void EngineLog::read_more() {
  HANDLE file = CreateFileW(path_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  LARGE_INTEGER at{};
  at.QuadPart = static_cast<LONGLONG>(offset_);
  SetFilePointerEx(file, at, nullptr, FILE_BEGIN);
  char buffer[65536];
  DWORD read = 0;
  while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0) {
    offset_ += read;
    partial_.append(buffer, read);
    for (std::size_t end; (end = partial_.find('\n')) != std::string::npos; partial_.erase(0, end + 1))
      take(partial_.substr(0, end));
  }
  CloseHandle(file);
}

void EngineLog::take(const std::string& line) {
  ++lines_;
  const auto f = fields(line);
  if (f.size() >= 3 && f[1] == "Navigate" && views_.insert(f[0]).second) {
    if (f[2].size() < 14 || f[2].compare(f[2].size() - 14, 14, "/titlebar.html") != 0) content_view_ = f[0];
  }
  if (f.size() >= 4 && f[1] == "NavigationCompleted" && f[3] == "success" && f[2].find("/soak/") != std::string::npos)
    completed_.insert(f[0] + "\t" + f[2]);
  if (f.size() >= 3 && f[0] == "control" && f[1] == "unknown") unknown_.insert(f[2]);
}

int EngineLog::views_made() {
  read_more();
  return static_cast<int>(views_.size());
}

std::string EngineLog::content_view() {
  read_more();
  return content_view_;
}

bool EngineLog::completed(const std::string& view, const std::string& address) {
  read_more();
  return completed_.count(view + "\t" + address) > 0;
}

bool EngineLog::unknown_command(const std::string& line) {
  read_more();
  return unknown_.count(line) > 0;
}

}  // namespace tovra::soak

// Commands for the fake engine from outside the process: files in a folder,
// read on the user-interface thread as the engine's own events would come.
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "fake_objects.h"
#include "fake_webview2.h"

namespace tovra::shell::wv2::fake {
namespace {

std::wstring control_folder;

void run_line(const std::string& line) {
  std::istringstream words(line);
  std::string command, view_name, address;
  words >> command >> view_name >> address;
  if (command.empty()) return;
  if (command == "navigate-start") {
    for (View* view : views())
      if (view->name() == view_name) {
        view->start_navigation(address, true);
        return;
      }
  }
  if (command == "release-controllers") {
    hold_controllers(false);
    return;
  }
  if (command == "end-browser-process") {
    end_browser_process(view_name == "refuse-new");
    return;
  }
  record("control\tunknown\t" + line);
}

void CALLBACK poll(HWND, UINT, UINT_PTR, DWORD) {
  // A command may run a message loop of its own (the opener does), in which
  // the timer comes again.
  static bool busy = false;
  if (busy) return;
  busy = true;
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((control_folder + L"\\*.cmd").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    busy = false;
    return;
  }
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(found.cFileName);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  std::sort(names.begin(), names.end());
  for (const std::wstring& name : names) {
    const std::wstring path = control_folder + L"\\" + name;
    std::vector<std::string> lines;
    {
      std::ifstream file(std::filesystem::path(path), std::ios::binary);
      for (std::string line; std::getline(file, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
      }
    }
    if (!DeleteFileW(path.c_str())) record("control\tcould not delete\t" + win32::utf8(name));
    for (const std::string& line : lines) {
      record("control\trun\t" + line);
      run_line(line);
    }
  }
  busy = false;
}

}  // namespace

void obey_folder(const std::string& folder) {
  control_folder = win32::wide(folder);
  SetTimer(nullptr, 0, 100, &poll);
}

}  // namespace tovra::shell::wv2::fake

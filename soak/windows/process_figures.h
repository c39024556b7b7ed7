// What a running Windows process holds, read from outside it: kernel
// handles, GDI and USER objects, threads, private memory and windows.
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace tovra::soak {

struct ProcessFigures {
  unsigned long handles = 0;
  // GetGuiResources; nullopt where the system does not count them (Wine).
  std::optional<unsigned long> gdi_objects;
  std::optional<unsigned long> user_objects;
  unsigned long threads = 0;
  std::optional<std::uint64_t> private_bytes;
  // Top-level, child and message-only windows the process owns: USER
  // objects that can be counted everywhere; by window class too.
  unsigned long windows = 0;
  std::map<std::string, unsigned long> window_classes;
};

// nullopt when the process has ended or cannot be read.
std::optional<ProcessFigures> read_process_figures(HANDLE process, DWORD process_id);

// One JSON object, for the soak's report.
std::string to_json(const ProcessFigures& figures);

}  // namespace tovra::soak

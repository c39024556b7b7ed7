// Figures of another process through the documented calls. Where a call
// is not implemented (Wine: GetGuiResources, GetProcessHandleCount and the
// memory counters of another process answer 0), a figure is null, except
// the handles, which the system's handle table still tells.
#include "process_figures.h"

#include <psapi.h>
#include <tlhelp32.h>
#include <winternl.h>

#include <sstream>
#include <vector>

namespace tovra::soak {
namespace {

// SystemExtendedHandleInformation's records (ntdll; not in the SDK headers).
constexpr ULONG kSystemExtendedHandleInformation = 64;
struct HandleEntry {
  PVOID object;
  ULONG_PTR process_id;
  ULONG_PTR handle;
  ULONG granted_access;
  USHORT creator_back_trace_index;
  USHORT object_type_index;
  ULONG attributes;
  ULONG reserved;
};
struct HandleTable {
  ULONG_PTR count;
  ULONG_PTR reserved;
  HandleEntry entries[1];
};

unsigned long handles_in_system_table(DWORD process_id) {
  using Query = NTSTATUS(NTAPI*)(ULONG, PVOID, ULONG, PULONG);
  auto query = reinterpret_cast<Query>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
  if (!query) return 0;
  std::vector<char> buffer(1 << 20);
  NTSTATUS status;
  ULONG needed = 0;
  constexpr NTSTATUS kTooSmall = static_cast<NTSTATUS>(0xC0000004L);
  while ((status = query(kSystemExtendedHandleInformation, buffer.data(), static_cast<ULONG>(buffer.size()), &needed)) ==
             kTooSmall &&
         buffer.size() < (64u << 20))
    buffer.resize(buffer.size() * 2);
  if (status != 0) return 0;
  const auto* table = reinterpret_cast<const HandleTable*>(buffer.data());
  unsigned long count = 0;
  for (ULONG_PTR i = 0; i < table->count; ++i)
    if (table->entries[i].process_id == process_id) ++count;
  return count;
}

std::optional<unsigned long> gui_resources(HANDLE process, DWORD kind) {
  SetLastError(ERROR_SUCCESS);
  DWORD count = GetGuiResources(process, kind);
  if (count == 0) return std::nullopt;
  return count;
}

unsigned long threads_of(DWORD process_id) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return 0;
  unsigned long count = 0;
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
    if (entry.th32OwnerProcessID == process_id) ++count;
  CloseHandle(snapshot);
  return count;
}

struct WindowCount {
  DWORD process_id;
  ProcessFigures* figures;
};

void count(HWND window, WindowCount& counting) {
  ++counting.figures->windows;
  char name[256] = "";
  GetClassNameA(window, name, sizeof name);
  ++counting.figures->window_classes[name];
}

BOOL CALLBACK count_child(HWND window, LPARAM data) {
  auto* counting = reinterpret_cast<WindowCount*>(data);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner == counting->process_id) count(window, *counting);
  return TRUE;
}

BOOL CALLBACK count_top_level(HWND window, LPARAM data) {
  auto* counting = reinterpret_cast<WindowCount*>(data);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != counting->process_id) return TRUE;
  count(window, *counting);
  EnumChildWindows(window, count_child, data);  // every descendant, once
  return TRUE;
}

void count_windows(DWORD process_id, ProcessFigures& figures) {
  WindowCount counting{process_id, &figures};
  EnumWindows(count_top_level, reinterpret_cast<LPARAM>(&counting));
  // Message-only windows are no top-level windows to EnumWindows.
  for (HWND w = nullptr; (w = FindWindowExW(HWND_MESSAGE, w, nullptr, nullptr)) != nullptr;)
    count_top_level(w, reinterpret_cast<LPARAM>(&counting));
}

std::string json_string(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    if (static_cast<unsigned char>(c) >= 0x20) out += c;
  }
  return out + "\"";
}

}  // namespace

std::optional<ProcessFigures> read_process_figures(HANDLE process, DWORD process_id) {
  if (WaitForSingleObject(process, 0) == WAIT_OBJECT_0) return std::nullopt;
  ProcessFigures figures;
  DWORD handles = 0;
  if (!GetProcessHandleCount(process, &handles) || handles == 0) handles = handles_in_system_table(process_id);
  figures.handles = handles;
  figures.gdi_objects = gui_resources(process, GR_GDIOBJECTS);
  figures.user_objects = gui_resources(process, GR_USEROBJECTS);
  figures.threads = threads_of(process_id);
  PROCESS_MEMORY_COUNTERS_EX memory{};
  memory.cb = sizeof memory;
  if (GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory), sizeof memory) &&
      memory.PrivateUsage > 0)
    figures.private_bytes = memory.PrivateUsage;
  count_windows(process_id, figures);
  return figures;
}

std::string to_json(const ProcessFigures& f) {
  std::ostringstream out;
  auto optional = [](const std::optional<unsigned long>& v) { return v ? std::to_string(*v) : std::string("null"); };
  out << "{\"handles\": " << f.handles << ", \"gdi\": " << optional(f.gdi_objects)
      << ", \"user\": " << optional(f.user_objects) << ", \"threads\": " << f.threads
      << ", \"privateBytes\": " << (f.private_bytes ? std::to_string(*f.private_bytes) : std::string("null"))
      << ", \"windows\": " << f.windows << ", \"windowClasses\": {";
  const char* separator = "";
  for (const auto& [name, count] : f.window_classes) {
    out << separator << json_string(name) << ": " << count;
    separator = ", ";
  }
  out << "}}";
  return out.str();
}

}  // namespace tovra::soak

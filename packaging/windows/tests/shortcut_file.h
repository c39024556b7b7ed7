// Reading a shortcut file back: its target through the shell, its
// application user model ID from the file's own bytes (Wine's link object
// keeps no properties, so the shell cannot be asked for it there).
#pragma once

#include <windows.h>
#include <shobjidl.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

namespace tovra::installer_test {

// The program a shortcut file starts, as the shell reads it.
inline std::wstring link_target(const std::filesystem::path& link) {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  std::wstring target;
  IShellLinkW* shell_link = nullptr;
  if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                 reinterpret_cast<void**>(&shell_link)))) {
    IPersistFile* file = nullptr;
    if (SUCCEEDED(shell_link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
      wchar_t path[MAX_PATH] = L"";
      if (SUCCEEDED(file->Load(link.c_str(), STGM_READ)) &&
          SUCCEEDED(shell_link->GetPath(path, MAX_PATH, nullptr, 0)))
        target = path;
      file->Release();
    }
    shell_link->Release();
  }
  return target;
}

// The application user model ID (System.AppUserModel.ID) in a shortcut
// file's bytes, read as the link format lays it out (MS-SHLLINK): the
// header, the item list, the location, the strings, then the extra data
// blocks, among them the property store block (MS-PROPSTORE).
inline std::optional<std::wstring> link_app_id(const std::string& bytes) {
  std::size_t at = 0;
  auto has = [&](std::size_t n) { return at + n <= bytes.size(); };
  auto u16 = [&] {
    std::uint16_t v = 0;
    std::memcpy(&v, bytes.data() + at, 2);
    at += 2;
    return v;
  };
  auto u32 = [&] {
    std::uint32_t v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    at += 4;
    return v;
  };
  if (!has(76)) return std::nullopt;
  at = 20;
  const std::uint32_t flags = u32();
  at = 76;
  if (flags & 0x1) {  // HasLinkTargetIDList
    if (!has(2)) return std::nullopt;
    at += u16();
  }
  if (flags & 0x2) {  // HasLinkInfo: its size counts itself
    if (!has(4)) return std::nullopt;
    at += u32() - 4;
  }
  const std::size_t char_size = (flags & 0x80) ? 2 : 1;  // IsUnicode
  for (std::uint32_t string_flag : {0x4u, 0x8u, 0x10u, 0x20u, 0x40u}) {
    if (!(flags & string_flag)) continue;
    if (!has(2)) return std::nullopt;
    at += u16() * char_size;
  }
  const GUID app_model = {0x9F4C2855, 0x9F79, 0x4B39, {0xA8, 0xD0, 0xE1, 0xD4, 0x2D, 0xE1, 0xD5, 0xF3}};
  while (has(4)) {
    const std::size_t block = at;
    const std::uint32_t block_size = u32();
    if (block_size < 8 || block + block_size > bytes.size()) break;  // the terminal block
    if (u32() == 0xA0000009) {  // PropertyStoreDataBlock: serialized storages
      while (at + 24 <= block + block_size) {
        const std::size_t storage = at;
        const std::uint32_t storage_size = u32();
        if (storage_size < 24 || storage + storage_size > block + block_size) break;
        const std::uint32_t version = u32();
        GUID format{};
        std::memcpy(&format, bytes.data() + at, sizeof format);
        at += sizeof format;
        while (version == 0x53505331 && at + 4 <= storage + storage_size) {
          const std::size_t value = at;
          const std::uint32_t value_size = u32();
          if (value_size < 17 || value + value_size > storage + storage_size) break;
          const std::uint32_t id = u32();
          at += 1;  // reserved
          const std::uint16_t type = u16();
          at += 2;  // padding
          if (IsEqualGUID(format, app_model) && id == 5 && type == VT_LPWSTR) {
            const std::uint32_t length = u32();
            if (length == 0 || at + length * 2 > value + value_size) return std::nullopt;
            std::wstring text(length - 1, L'\0');
            std::memcpy(text.data(), bytes.data() + at, (length - 1) * 2);
            return text;
          }
          at = value + value_size;
        }
        at = storage + storage_size;
      }
    }
    at = block + block_size;
  }
  return std::nullopt;
}

}  // namespace tovra::installer_test

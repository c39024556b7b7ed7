// The page table: each local page's key ("/index.html") and its bytes as one
// complete Brotli stream. The embedded table is generated from pages/ when the
// program is built.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace tovra::config {

struct PageEntry {
  std::string_view key;
  const unsigned char* data;
  std::size_t size;
};

// Every file of pages/, sorted by key.
std::span<const PageEntry> embedded_page_table();

}  // namespace tovra::config

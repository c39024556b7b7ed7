// Serves the local pages from a page table: request address to key, the
// fallbacks, decompression per request and the response the views get.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config/page_table.h"
#include "tovra/shell/local_pages.h"

namespace tovra::config {

// The key a request address asks for: query and fragment cut off, the path
// after the origin percent-decoded, "/" and "\" both separating segments,
// empty segments dropped; an empty path is "/index.html".
std::string request_key(std::string_view address);

class PageStore {
 public:
  // `table` must outlive the store; the embedded table always does.
  explicit PageStore(std::span<const PageEntry> table);

  // The decompressed bytes of the entry `key`, in a fresh buffer; nothing when
  // no entry has that key or its bytes do not decode.
  std::optional<std::string> get(std::string_view key) const;

  // The answer to a request for `address`: the key, then the key with ".html",
  // then with "/index.html", then "/index.html"; 500 when none of them gives a page.
  shell::LocalPageResponse serve(std::string_view address) const;

 private:
  std::vector<PageEntry> entries_;  // sorted by key
};

// The store over the pages compiled into the program.
const PageStore& embedded_pages();

}  // namespace tovra::config

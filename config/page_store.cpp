// The local pages stay Brotli-compressed in the executable and are
// decompressed anew for every request; both pages are small and each view
// loads its page once per navigation, so nothing is cached.
#include "config/page_store.h"

#include <brotli/decode.h>

#include <algorithm>
#include <memory>

namespace tovra::config {
namespace {

constexpr std::size_t kPiece = 4096;

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Invalid escapes stay as written.
std::string percent_decode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size()) {
      int hi = hex_value(s[i + 1]), lo = hex_value(s[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(s[i]);
  }
  return out;
}

std::string_view content_type_for(std::string_view key) {
  static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
      {".html", "text/html"},         {".js", "text/javascript"}, {".mjs", "text/javascript"},
      {".css", "text/css"},           {".json", "application/json"}, {".svg", "image/svg+xml"},
      {".png", "image/png"},          {".ico", "image/vnd.microsoft.icon"}, {".woff2", "font/woff2"},
      {".txt", "text/plain"},
  };
  for (auto [suffix, type] : kTypes)
    if (key.ends_with(suffix)) return type;
  return "application/octet-stream";
}

struct DecoderDeleter {
  void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};

}  // namespace

std::string request_key(std::string_view address) {
  address = address.substr(0, address.find_first_of("?#"));
  // The path after the origin: whatever follows the authority.
  if (auto scheme_end = address.find("://"); scheme_end != address.npos) {
    auto path_start = address.find('/', scheme_end + 3);
    address = path_start == address.npos ? std::string_view{} : address.substr(path_start);
  }
  if (address.ends_with('/')) address.remove_suffix(1);
  std::string path = percent_decode(address);
  if (path.starts_with('/')) path.erase(0, 1);
  if (path.empty()) path = "index.html";

  std::string key;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find_first_of("/\\", start);
    if (end == path.npos) end = path.size();
    if (end > start) key.append("/").append(path, start, end - start);
    start = end + 1;
  }
  return key.empty() ? "/index.html" : key;
}

PageStore::PageStore(std::span<const PageEntry> table) : entries_(table.begin(), table.end()) {
  std::sort(entries_.begin(), entries_.end(),
            [](const PageEntry& a, const PageEntry& b) { return a.key < b.key; });
}

std::optional<std::string> PageStore::get(std::string_view key) const {
  auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                             [](const PageEntry& e, std::string_view k) { return e.key < k; });
  if (it == entries_.end() || it->key != key) return std::nullopt;

  std::unique_ptr<BrotliDecoderState, DecoderDeleter> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!decoder) return std::nullopt;
  std::string out;
  out.reserve(it->size);
  const std::uint8_t* next_in = it->data;
  const std::uint8_t* const end_in = it->data + it->size;
  std::uint8_t piece[kPiece];
  while (true) {
    std::size_t available_in = std::min<std::size_t>(kPiece, end_in - next_in);
    BrotliDecoderResult result;
    do {
      std::size_t available_out = kPiece;
      std::uint8_t* next_out = piece;
      result = BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in, &available_out,
                                             &next_out, nullptr);
      out.append(reinterpret_cast<const char*>(piece), kPiece - available_out);
    } while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT);
    if (result == BROTLI_DECODER_RESULT_ERROR) return std::nullopt;
    if (result == BROTLI_DECODER_RESULT_SUCCESS) {
      // One complete stream and nothing after it.
      if (next_in != end_in) return std::nullopt;
      return out;
    }
    // The decoder wants more input: a stream that ends here is cut short.
    if (next_in == end_in) return std::nullopt;
  }
}

shell::LocalPageResponse PageStore::serve(std::string_view address) const {
  std::string key = request_key(address);
  const std::string candidates[] = {key, key + ".html", key + "/index.html", "/index.html"};
  shell::LocalPageResponse response;
  for (const auto& candidate : candidates) {
    if (auto body = get(candidate)) {
      response.status = 200;
      response.content_type = content_type_for(candidate);
      response.headers.emplace_back("Access-Control-Allow-Origin", shell::local_page_address(""));
      response.body = std::move(*body);
      return response;
    }
  }
  response.status = 500;
  response.content_type = "text/plain";
  response.body = "asset not found: " + key;
  return response;
}

const PageStore& embedded_pages() {
  static const PageStore store(embedded_page_table());
  return store;
}

}  // namespace tovra::config

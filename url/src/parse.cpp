// Url::parse: the input is made valid UTF-8, trimmed and stripped of tabs
// and newlines, then run through the state machine and serialized.
#include <string>

#include "state_machine.h"
#include "url_record.h"
#include "utf8.h"

namespace tovra::url {
namespace {

// Offsets into the serialized address are 32-bit; this keeps every href below 4 GiB.
constexpr std::size_t kMaxInput = std::size_t{1} << 28;

bool is_c0_or_space(char c) { return static_cast<unsigned char>(c) <= 0x20; }
bool is_tab_or_newline(char c) { return c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

Result<Url> Parser::parse(std::string_view input, const Url* base) {
  if (input.size() > kMaxInput) return fail("address is too long");
  std::string valid;
  if (!detail::is_valid_utf8(input)) {
    valid = detail::to_valid_utf8(input);
    input = valid;
  }
  while (!input.empty() && is_c0_or_space(input.front())) input.remove_prefix(1);
  while (!input.empty() && is_c0_or_space(input.back())) input.remove_suffix(1);
  std::string cleaned;
  for (char c : input) {
    if (is_tab_or_newline(c)) {
      for (char k : input) {
        if (!is_tab_or_newline(k)) cleaned += k;
      }
      input = cleaned;
      break;
    }
  }
  // A default-constructed Url is no address, so it cannot serve as a base.
  if (base != nullptr && base->href().empty()) base = nullptr;
  Result<UrlRecord> record = detail::run_state_machine(input, base);
  if (!record) return fail(record.error());
  const UrlRecord& r = *record;
  const std::size_t size = r.scheme.size() + r.username.size() + r.password.size() + r.host.size() +
                           r.path.size() + (r.query ? r.query->size() : 0) +
                           (r.fragment ? r.fragment->size() : 0) + 32;
  if (size > 0xFFFFFFF0u) return fail("address is too long");
  return build(r);
}

}  // namespace tovra::url

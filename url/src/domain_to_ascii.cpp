// Domain to ASCII: UTS 46 through ICU with the URL Standard's flags, then the
// Standard's own checks on the result.
#include <memory>
#include <string>

#include "tovra/url/icu_api.h"
#include "tovra/url/url.h"
#include "utf8.h"

namespace tovra::url {
namespace {

struct IdnaCloser {
  void operator()(UIDNA* idna) const { icu::api()->close_idna(idna); }
};
using IdnaPtr = std::unique_ptr<UIDNA, IdnaCloser>;

// CheckBidi and CheckJoiners on, nontransitional processing; UseSTD3ASCIIRules
// only when strict. ICU always checks hyphens, so those errors are dropped.
IdnaPtr open_idna(bool be_strict) {
  const icu::Api* icu = icu::api();
  if (icu == nullptr) return nullptr;
  std::uint32_t options = UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII |
                          UIDNA_NONTRANSITIONAL_TO_UNICODE;
  if (be_strict) options |= UIDNA_USE_STD3_RULES;
  UErrorCode status = U_ZERO_ERROR;
  IdnaPtr idna(icu->open_uts46(options, &status));
  if (U_FAILURE(status)) idna.reset();
  return idna;
}

const UIDNA* idna_for(bool be_strict) {
  static const IdnaPtr lenient = open_idna(false);
  static const IdnaPtr strict = open_idna(true);
  return be_strict ? strict.get() : lenient.get();
}

constexpr std::uint32_t kHyphenErrors =
    UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;
// VerifyDnsLength is beStrict: lengths only count when strict.
constexpr std::uint32_t kLengthErrors =
    UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG;

constexpr std::size_t kMaxMappedDomain = 64 * 1024;

bool is_forbidden_domain_code_point(unsigned char c) {
  switch (c) {
    case ' ': case '#': case '%': case '/': case ':': case '<': case '>': case '?': case '@':
    case '[': case '\\': case ']': case '^': case '|': case 0x7F:
      return true;
    default:
      return c < 0x20;
  }
}

Result<std::string> uts46_to_ascii(std::string_view domain, bool be_strict) {
  const UIDNA* idna = idna_for(be_strict);
  if (idna == nullptr)
    return fail(std::string("international domain names are unavailable: ") +
                (icu::api() == nullptr ? icu::unavailable_reason() : "ICU refused the UTS 46 options"));
  // ICU's mapping takes time quadratic in the number of labels; real domain
  // names are far shorter than this, and longer input would stall the caller.
  if (domain.size() > kMaxMappedDomain) return fail("international domain name is too long");
  std::string out(domain.size() * 2 + 16, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    const int32_t length =
        icu::api()->name_to_ascii_utf8(idna, domain.data(), static_cast<int32_t>(domain.size()), out.data(),
                               static_cast<int32_t>(out.size()), &info, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR && attempt == 0) {
      out.assign(static_cast<std::size_t>(length), '\0');
      continue;
    }
    if (U_FAILURE(status)) return fail("invalid international domain name");
    std::uint32_t errors = info.errors & ~kHyphenErrors;
    if (!be_strict) errors &= ~kLengthErrors;
    if (errors != 0) return fail("invalid international domain name");
    out.resize(static_cast<std::size_t>(length));
    return out;
  }
  return fail("invalid international domain name");
}

}  // namespace

Result<std::string> domain_to_ascii(std::string_view domain, bool be_strict) {
  std::string valid;
  if (!detail::is_valid_utf8(domain)) {
    valid = detail::to_valid_utf8(domain);
    domain = valid;
  }
  bool ascii = true;
  for (char c : domain) ascii = ascii && static_cast<unsigned char>(c) < 0x80;

  std::string result;
  if (ascii && !be_strict) {
    // UTS 46 leaves an ASCII domain as it is, lower-cased.
    result.assign(domain);
    for (char& c : result) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 0x20);
    }
  } else {
    Result<std::string> mapped = uts46_to_ascii(domain, be_strict);
    if (!mapped) return mapped;
    result = std::move(*mapped);
  }
  if (!be_strict) {
    if (result.empty()) return fail("empty host");
    for (char c : result) {
      if (is_forbidden_domain_code_point(static_cast<unsigned char>(c))) {
        return fail("forbidden code point in host");
      }
    }
  }
  return result;
}

}  // namespace tovra::url

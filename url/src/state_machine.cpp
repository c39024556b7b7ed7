// The basic URL parser as a state machine over bytes. The input is valid
// UTF-8, so only ASCII bytes steer the machine, and the bytes of other code
// points are copied or percent-encoded one by one.
#include "state_machine.h"

#include <cstdint>
#include <string>

#include "host.h"
#include "path_rules.h"
#include "percent_encoding.h"

namespace tovra::url::detail {
namespace {

// Turns an address into a UrlRecord in one loop that takes a byte per turn and lets the current
// state decide what to do with it. Many states collect bytes in a shared buffer and move them into
// the record at a delimiter. A state that must not consume its byte steps the position back, so
// the next state reads it again. The base supplies parts only when the input has no scheme or
// repeats the base's special one. Past the last byte the states see kEof and finish their part;
// the first error ends the run without a record.
constexpr int kEof = -1;

enum class State {
  scheme_start, scheme, no_scheme, special_relative_or_authority, path_or_authority, relative,
  relative_slash, special_authority_slashes, special_authority_ignore_slashes, authority, host,
  port, file, file_slash, file_host, path_start, path, opaque_path, query, fragment,
};

// Good for a single run(): url_ is not reset at the start and is moved out at the end. The input
// and the base are borrowed and must outlive the run.
class StateMachine {
 public:
  StateMachine(std::string_view input, const Url* base) : in_(input), base_(base) {}

  Result<UrlRecord> run();

 private:
  // The unsigned cast makes byte 0xFF read as 255, so it cannot be taken for kEof. Positions
  // outside the input give kEof, so a look-ahead needs no bounds check of its own.
  int at(std::ptrdiff_t i) const {
    return i >= 0 && static_cast<std::size_t>(i) < in_.size() ? static_cast<unsigned char>(in_[i])
                                                               : kEof;
  }
  bool special() const { return special_; }
  // special_ caches a property of the scheme, so the two change together. The no_scheme state
  // replaces the whole record and therefore sets special_ itself.
  void set_scheme(std::string scheme) {
    url_.scheme = std::move(scheme);
    special_ = is_special_scheme(url_.scheme);
  }
  // Needs a base; the relative states that call this are entered only after base_ was found
  // non-null.
  void copy_authority_from_base() {
    url_.username = base_->username();
    url_.password = base_->password();
    copy_host_from_base();
    url_.port = base_->port();
  }
  // Drops the last segment: "/a/b" becomes "/a", and "/a" becomes empty. A file: path of just
  // "/C:" stays, so ".." cannot climb above the drive.
  void shorten_path() {
    if (url_.scheme == "file" && has_single_segment(url_.path) &&
        is_normalized_windows_drive_letter(first_segment(url_.path))) {
      return;
    }
    const std::size_t slash = url_.path.rfind('/');
    if (slash != std::string::npos) url_.path.erase(slash);
  }
  // Each segment brings its own leading slash, so an empty segment is what makes a trailing slash.
  void append_segment(std::string_view segment) {
    url_.path += '/';
    url_.path += segment;
  }
  // Each starts the part empty and returns the state that fills it.
  State begin_query() {
    url_.query = std::string();
    return State::query;
  }
  State begin_fragment() {
    url_.fragment = std::string();
    return State::fragment;
  }
  void clear_host() {
    url_.host.clear();
    url_.host_kind = HostKind::empty;
  }
  void set_host(Host host) {
    url_.host = std::move(host.serialized);
    url_.host_kind = host.kind;
  }
  // A base without a host yields an empty string here; the copied kind keeps that apart from an
  // empty host.
  void copy_host_from_base() {
    url_.host = base_->host().value_or("");
    url_.host_kind = base_->host_kind();
  }

  std::string_view in_;
  const Url* base_;
  // Signed, because stepping back from the first byte gives -1 until the loop's increment.
  std::ptrdiff_t p_ = 0;
  UrlRecord url_;
  bool special_ = false;
};

Result<UrlRecord> StateMachine::run() {
  State state = State::scheme_start;
  // Shared by the states, so each leaves it empty for the next, except that scheme_start passes on
  // the first letter and file_host a drive letter.
  std::string buffer;
  bool at_sign_seen = false, inside_brackets = false, password_token_seen = false;

  for (p_ = 0;; ++p_) {
    const int c = at(p_);
    switch (state) {
      case State::scheme_start:
        if (is_alpha(c)) {
          buffer += lower(c);
          state = State::scheme;
        } else {
          state = State::no_scheme;
          --p_;
        }
        break;

      case State::scheme:
        if (is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.') {
          buffer += lower(c);
        } else if (c == ':') {
          set_scheme(std::move(buffer));
          buffer.clear();
          if (url_.scheme == "file") {
            state = State::file;
          } else if (special() && base_ != nullptr && base_->scheme() == url_.scheme) {
            // "https:page" is relative to an https base, but with an http base "page" is read as a
            // host.
            state = State::special_relative_or_authority;
          } else if (special()) {
            state = State::special_authority_slashes;
          } else if (at(p_ + 1) == '/') {
            state = State::path_or_authority;
            ++p_;
          } else {
            url_.opaque_path = true;
            state = State::opaque_path;
          }
        } else {
          // No colon followed, as in "page.html", so the whole input is read again as a relative
          // reference; the loop's increment turns -1 into 0.
          buffer.clear();
          state = State::no_scheme;
          p_ = -1;
        }
        break;

      case State::no_scheme:
        if (base_ == nullptr) return fail("missing scheme");
        // An opaque path has no segments to resolve against, so only a fragment can be applied:
        // "#x" keeps the rest of the base.
        if (base_->has_opaque_path()) {
          if (c != '#') return fail("missing scheme, and the base address cannot take a relative one");
          url_ = Parser::record_of(*base_);
          special_ = base_->is_special();
          state = begin_fragment();
        } else if (base_->scheme() != "file") {
          state = State::relative;
          --p_;
        } else {
          state = State::file;
          --p_;
        }
        break;

      case State::special_relative_or_authority:
        if (c == '/' && at(p_ + 1) == '/') {
          state = State::special_authority_ignore_slashes;
          ++p_;
        } else {
          state = State::relative;
          --p_;
        }
        break;

      case State::path_or_authority:
        if (c == '/') {
          state = State::authority;
        } else {
          // The slash that the scheme state skipped is not lost: append_segment writes one before
          // the first segment.
          state = State::path;
          --p_;
        }
        break;

      case State::relative:
        set_scheme(std::string(base_->scheme()));
        if (c == '/' || (special() && c == '\\')) {
          state = State::relative_slash;
        } else {
          copy_authority_from_base();
          url_.path = base_->path();
          if (auto query = base_->query()) url_.query = std::string(*query);
          if (c == '?') {
            state = begin_query();
          } else if (c == '#') {
            state = begin_fragment();
          } else if (c != kEof) {
            url_.query.reset();
            shorten_path();
            state = State::path;
            --p_;
          }
        }
        break;

      case State::relative_slash:
        if (special() && (c == '/' || c == '\\')) {
          state = State::special_authority_ignore_slashes;
        } else if (c == '/') {
          state = State::authority;
        } else {
          copy_authority_from_base();
          state = State::path;
          --p_;
        }
        break;

      case State::special_authority_slashes:
        if (c == '/' && at(p_ + 1) == '/') {
          state = State::special_authority_ignore_slashes;
          ++p_;
        } else {
          state = State::special_authority_ignore_slashes;
          --p_;
        }
        break;

      case State::special_authority_ignore_slashes:
        if (c != '/' && c != '\\') {
          state = State::authority;
          --p_;
        }
        break;

      case State::authority:
        if (c == '@') {
          // The earlier @ turned out to be part of the credentials and is put back encoded:
          // "a@b@h" gives the username "a%40b" and the host "h".
          if (at_sign_seen) buffer.insert(0, "%40");
          at_sign_seen = true;
          for (char b : buffer) {
            // Only the first colon separates; the flag outlives this loop, so later colons go into
            // the password as "%3A".
            if (b == ':' && !password_token_seen) {
              password_token_seen = true;
              continue;
            }
            append_percent_encoded(password_token_seen ? url_.password : url_.username, b,
                                   kUserinfoSet);
          }
          buffer.clear();
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
          if (at_sign_seen && buffer.empty()) return fail("missing host after the credentials");
          p_ -= static_cast<std::ptrdiff_t>(buffer.size()) + 1;
          buffer.clear();
          state = State::host;
        } else {
          buffer += static_cast<char>(c);
        }
        break;

      case State::host:
        // Colons inside brackets belong to an IPv6 address; in "[::1]:80" only the one after "]"
        // ends the host.
        if (c == ':' && !inside_brackets) {
          if (buffer.empty()) return fail("missing host");
          auto host = parse_host(buffer, !special());
          if (!host) return fail(host.error());
          set_host(std::move(*host));
          buffer.clear();
          state = State::port;
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
          --p_;
          if (special() && buffer.empty()) return fail("missing host");
          if (buffer.empty()) {
            clear_host();
          } else {
            auto host = parse_host(buffer, !special());
            if (!host) return fail(host.error());
            set_host(std::move(*host));
          }
          buffer.clear();
          state = State::path_start;
        } else {
          if (c == '[') inside_brackets = true;
          if (c == ']') inside_brackets = false;
          buffer += static_cast<char>(c);
        }
        break;

      case State::port:
        if (is_digit(c)) {
          buffer += static_cast<char>(c);
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
          if (!buffer.empty()) {
            std::uint32_t port = 0;
            for (char d : buffer) {
              port = port * 10 + static_cast<std::uint32_t>(d - '0');
              // Checked after every digit, so a long run of digits fails before the 32-bit value
              // can overflow.
              if (port > 65535) return fail("invalid port");
            }
            const auto value = static_cast<std::uint16_t>(port);
            if (default_port(url_.scheme) == value) {
              url_.port.reset();
            } else {
              url_.port = value;
            }
            buffer.clear();
          }
          state = State::path_start;
          --p_;
        } else {
          return fail("invalid port");
        }
        break;

      case State::file:
        // This state is also reached from a file: base when the input has no scheme, so the scheme
        // is set here.
        set_scheme("file");
        clear_host();
        if (c == '/' || c == '\\') {
          state = State::file_slash;
        } else if (base_ != nullptr && base_->scheme() == "file") {
          copy_host_from_base();
          url_.path = base_->path();
          if (auto query = base_->query()) url_.query = std::string(*query);
          if (c == '?') {
            state = begin_query();
          } else if (c == '#') {
            state = begin_fragment();
          } else if (c != kEof) {
            url_.query.reset();
            if (!starts_with_windows_drive_letter(in_.substr(static_cast<std::size_t>(p_)))) {
              shorten_path();
            } else {
              url_.path.clear();
            }
            state = State::path;
            --p_;
          }
        } else {
          state = State::path;
          --p_;
        }
        break;

      case State::file_slash:
        if (c == '/' || c == '\\') {
          state = State::file_host;
        } else {
          if (base_ != nullptr && base_->scheme() == "file") {
            copy_host_from_base();
            const std::string_view base_first = first_segment(base_->path());
            if (!starts_with_windows_drive_letter(
                    c == kEof ? std::string_view{} : in_.substr(static_cast<std::size_t>(p_))) &&
                is_normalized_windows_drive_letter(base_first)) {
              append_segment(base_first);
            }
          }
          state = State::path;
          --p_;
        }
        break;

      case State::file_host:
        if (c == kEof || c == '/' || c == '\\' || c == '?' || c == '#') {
          --p_;
          if (is_windows_drive_letter(buffer)) {
            // The buffer is kept: the path state takes it as the drive letter.
            state = State::path;
          } else if (buffer.empty()) {
            clear_host();
            state = State::path_start;
          } else {
            auto host = parse_host(buffer, !special());
            if (!host) return fail(host.error());
            if (host->serialized == "localhost") {
              clear_host();
            } else {
              set_host(std::move(*host));
            }
            buffer.clear();
            state = State::path_start;
          }
        } else {
          buffer += static_cast<char>(c);
        }
        break;

      case State::path_start:
        if (special()) {
          state = State::path;
          if (c != '/' && c != '\\') --p_;
        } else if (c == '?') {
          state = begin_query();
        } else if (c == '#') {
          state = begin_fragment();
        } else if (c != kEof) {
          state = State::path;
          if (c != '/') --p_;
        }
        break;

      case State::path:
        if (c == kEof || c == '/' || (special() && c == '\\') || c == '?' || c == '#') {
          const bool slash = c == '/' || (special() && c == '\\');
          // The buffer is already percent-encoded, but % itself is left alone, so "%2e" is still
          // recognized as a dot.
          if (is_double_dot(buffer)) {
            shorten_path();
            // A final dot segment leaves a trailing slash: "/a/b/.." gives "/a/".
            if (!slash) append_segment("");
          } else if (is_single_dot(buffer)) {
            if (!slash) append_segment("");
          } else {
            // Only a first segment "C|" becomes "C:", the form shorten_path looks for when it
            // protects the drive.
            if (url_.scheme == "file" && url_.path.empty() && is_windows_drive_letter(buffer)) {
              buffer[1] = ':';
            }
            append_segment(buffer);
          }
          buffer.clear();
          if (c == '?') {
            state = begin_query();
          } else if (c == '#') {
            state = begin_fragment();
          }
        } else {
          append_percent_encoded(buffer, static_cast<char>(c), kPathSet);
        }
        break;

      case State::opaque_path:
        if (c == '?') {
          state = begin_query();
        } else if (c == '#') {
          state = begin_fragment();
        } else if (c == ' ') {
          // A space right before the query or fragment is encoded, so that
          // dropping them later cannot leave a trailing space.
          const int next = at(p_ + 1);
          url_.path += next == '?' || next == '#' ? "%20" : " ";
        } else if (c != kEof) {
          append_percent_encoded(url_.path, static_cast<char>(c), kC0ControlSet);
        }
        break;

      case State::query:
        if (c == '#' || c == kEof) {
          // Single quotes are encoded for special schemes only.
          append_percent_encoded(*url_.query, buffer, special() ? kSpecialQuerySet : kQuerySet);
          buffer.clear();
          if (c == '#') {
            state = begin_fragment();
          }
        } else {
          buffer += static_cast<char>(c);
        }
        break;

      case State::fragment:
        if (c != kEof) append_percent_encoded(*url_.fragment, static_cast<char>(c), kFragmentSet);
        break;
    }
    if (p_ >= static_cast<std::ptrdiff_t>(in_.size())) break;
  }
  return std::move(url_);
}

}  // namespace

Result<UrlRecord> run_state_machine(std::string_view input, const Url* base) {
  return StateMachine(input, base).run();
}

}  // namespace tovra::url::detail

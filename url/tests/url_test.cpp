// The parts of the interface the conformance vectors do not reach: the
// component accessors, the failure messages, resolving, appending query pairs
// and input that is not text at all.
#include <gtest/gtest.h>

#include <string>

#include "tovra/url/url.h"
#include "without_icu.h"

namespace tovra::url {
namespace {

Url parsed(std::string_view input, const Url* base = nullptr) {
  Result<Url> url = Url::parse(input, base);
  EXPECT_TRUE(url.ok()) << input << ": " << (url.ok() ? "" : url.error());
  return url.ok() ? *url : Url();
}

TEST(Url, Components) {
  const Url url = parsed("HTTPS://us%20er:pa:ss@Example.COM:8443/a/./b/../c?x=1&y#frag");
  EXPECT_EQ(url.href(), "https://us%20er:pa%3Ass@example.com:8443/a/c?x=1&y#frag");
  EXPECT_EQ(url.scheme(), "https");
  EXPECT_EQ(url.username(), "us%20er");
  EXPECT_EQ(url.password(), "pa%3Ass");
  EXPECT_EQ(url.host_kind(), HostKind::domain);
  EXPECT_EQ(url.host(), "example.com");
  EXPECT_EQ(url.port(), 8443);
  EXPECT_EQ(url.path(), "/a/c");
  EXPECT_EQ(url.query(), "x=1&y");
  EXPECT_EQ(url.fragment(), "frag");
  EXPECT_TRUE(url.is_special());
  EXPECT_FALSE(url.has_opaque_path());
}

TEST(Url, AbsentAndEmptyComponentsDiffer) {
  struct Case {
    const char* input;
    HostKind kind;
    std::optional<std::string_view> host, query, fragment;
    std::optional<std::uint16_t> port;
    const char* path;
  };
  const Case cases[] = {
      {"http://h:80/", HostKind::domain, "h", std::nullopt, std::nullopt, std::nullopt, "/"},
      {"http://h:81?#", HostKind::domain, "h", "", "", 81, "/"},
      {"wss://[::1]:443", HostKind::ipv6, "[::1]", std::nullopt, std::nullopt, std::nullopt, "/"},
      {"http://0x7f.1/", HostKind::ipv4, "127.0.0.1", std::nullopt, std::nullopt, std::nullopt, "/"},
      {"foo://Ex%41mple/", HostKind::opaque, "Ex%41mple", std::nullopt, std::nullopt, std::nullopt, "/"},
      {"file:///etc/hosts", HostKind::empty, "", std::nullopt, std::nullopt, std::nullopt, "/etc/hosts"},
      {"foo:/x//y", HostKind::none, std::nullopt, std::nullopt, std::nullopt, std::nullopt, "/x//y"},
      {"mailto:a@b?subject=x", HostKind::none, std::nullopt, "subject=x", std::nullopt, std::nullopt, "a@b"},
      {"web+demo:/.//not-a-host/", HostKind::none, std::nullopt, std::nullopt, std::nullopt, std::nullopt, "//not-a-host/"},
  };
  for (const Case& c : cases) {
    const Url url = parsed(c.input);
    EXPECT_EQ(url.host_kind(), c.kind) << c.input;
    EXPECT_EQ(url.host(), c.host) << c.input;
    EXPECT_EQ(url.port(), c.port) << c.input;
    EXPECT_EQ(url.path(), c.path) << c.input;
    EXPECT_EQ(url.query(), c.query) << c.input;
    EXPECT_EQ(url.fragment(), c.fragment) << c.input;
  }
  EXPECT_TRUE(parsed("mailto:a@b").has_opaque_path());
}

TEST(Url, FailuresSayWhy) {
  const Url base = parsed("https://tovra.app/a");
  const Url opaque_base = parsed("mailto:someone");
  const Url empty;
  struct Case {
    const char* input;
    const Url* base;
    const char* message;
  };
  const Case cases[] = {
      {"", nullptr, "missing scheme"},
      {"/desktop/login", nullptr, "missing scheme"},
      {"tovra.app", nullptr, "missing scheme"},
      {"x", &opaque_base, "the base address cannot take a relative one"},
      {"https://tovra.app:65536/", nullptr, "invalid port"},
      {"https://tovra.app:8o/", nullptr, "invalid port"},
      {"https://", nullptr, "missing host"},
      {"https://user@/", nullptr, "missing host after the credentials"},
      {"http://[::1/", nullptr, "invalid IPv6 address"},
      {"http://[1:2:3:4:5:6:7:8:9]/", nullptr, "invalid IPv6 address"},
      {"http://1.2.3.256/", nullptr, "invalid IPv4 address"},
      {"http://a b/", nullptr, "forbidden code point in host"},
      {"foo://a<b/", nullptr, "forbidden code point in host"},
      {"http://%/", nullptr, "forbidden code point in host"},
      {"http://\xE2\x80\x8D.example/", nullptr, "invalid international domain name"},
      {"//", &base, "missing host"},
      {"/x", &empty, "missing scheme"},
  };
  for (const Case& c : cases) {
    const Result<Url> url = Url::parse(c.input, c.base);
    ASSERT_FALSE(url.ok()) << c.input << " gave " << url->href();
    if (testing::not_checked_without_icu(url.error(), c.input)) continue;
    EXPECT_NE(url.error().find(c.message), std::string::npos) << c.input << ": " << url.error();
  }
}

TEST(Url, ResolvesReferences) {
  const Url base = parsed("https://tovra.app:8443/app/home?tab=1#top");
  struct Case {
    const char* reference;
    const char* href;
  };
  const Case cases[] = {
      {"/desktop/login", "https://tovra.app:8443/desktop/login"},
      {"settings", "https://tovra.app:8443/app/settings"},
      {"../api/desktop/ping", "https://tovra.app:8443/api/desktop/ping"},
      {"?tab=2", "https://tovra.app:8443/app/home?tab=2"},
      {"#bottom", "https://tovra.app:8443/app/home?tab=1#bottom"},
      {"", "https://tovra.app:8443/app/home?tab=1"},
      {"//other.example/x", "https://other.example/x"},
      {"\\\\other.example\\x", "https://other.example/x"},
      {"http://tovra.app/", "http://tovra.app/"},
      {"https:rel", "https://tovra.app:8443/app/rel"},
  };
  for (const Case& c : cases) {
    const Result<Url> url = base.resolve(c.reference);
    ASSERT_TRUE(url.ok()) << c.reference << ": " << url.error();
    EXPECT_EQ(url->href(), c.href) << c.reference;
  }
}

TEST(Url, AppendQueryPair) {
  struct Case {
    const char* start;
    const char* name;
    const char* value;
    const char* href;
  };
  const Case cases[] = {
      {"https://tovra.app/desktop/login", "challenge", "a-b_c.d*", "https://tovra.app/desktop/login?challenge=a-b_c.d*"},
      {"https://tovra.app/p?", "a", "b c", "https://tovra.app/p?a=b+c"},
      {"https://tovra.app/p?x=1#frag", "volver", "https://tovra.app/a?b=c&d#e",
       "https://tovra.app/p?x=1&volver=https%3A%2F%2Ftovra.app%2Fa%3Fb%3Dc%26d%23e#frag"},
      {"https://tovra.app/p", "\xC3\xB1", "=&+%~", "https://tovra.app/p?%C3%B1=%3D%26%2B%25%7E"},
      {"sc:opaque  #f", "a", "", "sc:opaque %20?a=#f"},
  };
  for (const Case& c : cases) {
    Url url = parsed(c.start);
    url.append_query_pair(c.name, c.value);
    EXPECT_EQ(url.href(), c.href) << c.start;
    const Result<Url> again = Url::parse(url.href());
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again->href(), url.href());
    EXPECT_EQ(url.query(), again->query());
    EXPECT_EQ(url.fragment(), again->fragment());
  }
}

TEST(Url, AppendedPairsReadBack) {
  Url url = parsed("http://127.0.0.1:47801/index.html");
  url.append_query_pair("volver", "https://tovra.app/x?y=1&z=2");
  url.append_query_pair("code", "\xF0\x9F\x98\x80 ok");
  const auto pairs = parse_form_urlencoded(*url.query());
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(pairs[0].first, "volver");
  EXPECT_EQ(pairs[0].second, "https://tovra.app/x?y=1&z=2");
  EXPECT_EQ(pairs[1].second, "\xF0\x9F\x98\x80 ok");
}

TEST(Url, BytesThatAreNotText) {
  using namespace std::string_literals;
  struct Case {
    std::string input;
    const char* href;  // nullptr: must fail
  };
  const Case cases[] = {
      // Ill-formed UTF-8 reads as U+FFFD, one per maximal ill-formed subpart.
      {"http://h/\xFF\xC3", "http://h/%EF%BF%BD%EF%BF%BD"},
      {"http://h/?\xE2\x82#\xED\xA0\x80", "http://h/?%EF%BF%BD#%EF%BF%BD%EF%BF%BD%EF%BF%BD"},
      {"http://h\xFF/", nullptr},
      {"http://h%FF/", nullptr},
      {"http://h/a\0b"s, "http://h/a%00b"},
      {"\0\x1F http://h/ \x01"s, "http://h/"},
      {"http://h\0/"s, nullptr},
      {"ht\ttp://h\n/\r", "http://h/"},
      {"http://h:99999999999999999999999999/", nullptr},
      {"http://0x100000000000000000000000/", nullptr},
      {"http://999999999999999999999999999/", nullptr},
      {"http://4294967295/", "http://255.255.255.255/"},
      {"http://4294967296/", nullptr},
  };
  for (const Case& c : cases) {
    const Result<Url> url = Url::parse(c.input);
    if (c.href == nullptr) {
      EXPECT_FALSE(url.ok()) << c.input << " gave " << url->href();
    } else {
      ASSERT_TRUE(url.ok()) << c.input << ": " << url.error();
      EXPECT_EQ(url->href(), c.href);
    }
  }
}

std::string repeat(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

TEST(Url, MultiMegabyteInputs) {
  const std::string mb(4 << 20, 'a');
  struct Case {
    std::string input;
    bool ok;
    std::size_t min_href;
  };
  const Case cases[] = {
      {"http://h/" + mb, true, mb.size()},
      {"http://" + mb + "/", true, mb.size()},
      {"http://h/" + std::string(2 << 20, '\xFF'), true, 9 * (2u << 20)},
      {"http://h/" + std::string(1 << 20, ' ') + "x", true, 3u << 20},
      {"http://h/" + repeat("a/../", 300000), true, 9},
      {"http://[" + std::string(1 << 20, ':') + "]/", false, 0},
      {"http://h:" + std::string(1 << 20, '0') + "80/", true, 9},
      {"http://" + std::string(1 << 20, '1') + "/", false, 0},
      {std::string(1 << 20, '\t'), false, 0},
      {"http://" + repeat("1.", 1 << 20), false, 0},
      // International domains this long would take ICU minutes to map.
      {"http://" + repeat("\xC3\xA9.", 1 << 19) + "/", false, 0},
      {"http://" + repeat("\xC3\xA9.", 20000) + "/", true, 60000},
  };
  for (const Case& c : cases) {
    const Result<Url> url = Url::parse(c.input);
    if (!url.ok() && testing::not_checked_without_icu(url.error(), c.input)) continue;
    ASSERT_EQ(url.ok(), c.ok) << c.input.substr(0, 40) << "...";
    if (c.ok) {
      EXPECT_GE(url->href().size(), c.min_href);
    }
  }
}

}  // namespace
}  // namespace tovra::url

namespace tovra::url {
namespace {

TEST(DomainToAscii, LenientAndStrict) {
  const std::string long_label = std::string(64, 'a') + ".b";
  struct Case {
    std::string domain;
    bool strict;
    const char* ascii;  // nullptr: must fail
  };
  const Case cases[] = {
      {"B\xC3\xBC" "cher.DE", false, "xn--bcher-kva.de"},
      {"B\xC3\xBC" "cher.DE", true, "xn--bcher-kva.de"},
      {"EXAMPLE.com.", true, "example.com."},
      {"-x.y-", true, "-x.y-"},  // hyphens are never checked
      {"a_b", false, "a_b"},
      {"a_b", true, nullptr},  // UseSTD3ASCIIRules only when strict
      {"a..b", false, "a..b"},
      {"a..b", true, nullptr},  // VerifyDnsLength only when strict
      {long_label, false, long_label.c_str()},  // lengths only count when strict
      {long_label, true, nullptr},
      {"", false, nullptr},
      {"a%b", false, nullptr},
      {"a\xEF\xBC\x85" "b", false, nullptr},  // fullwidth % maps to a forbidden one
      {"\xFF.com", false, nullptr},
      {"\xE2\x80\x8D.example", false, nullptr},  // CheckJoiners
      {"\xD9\x8A" "a", false, nullptr},          // CheckBidi
  };
  for (const Case& c : cases) {
    const Result<std::string> ascii = domain_to_ascii(c.domain, c.strict);
    if (!ascii.ok() && testing::not_checked_without_icu(ascii.error(), c.domain)) continue;
    if (c.ascii == nullptr) {
      EXPECT_FALSE(ascii.ok()) << c.domain << " strict=" << c.strict << " gave " << *ascii;
    } else {
      ASSERT_TRUE(ascii.ok()) << c.domain << " strict=" << c.strict << ": " << ascii.error();
      EXPECT_EQ(*ascii, c.ascii);
    }
  }
}

}  // namespace
}  // namespace tovra::url

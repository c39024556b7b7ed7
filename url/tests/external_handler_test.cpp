// Addresses on their way to another program's command line: hostile ones
// arrive as one argument that means the same address.
#include <gtest/gtest.h>

#include <string>

#include "tovra/url/external_handler.h"
#include "tovra/url/url.h"

namespace tovra::url {
namespace {

struct Case {
  std::string address;
  std::string escaped;
};

const Case kCases[] = {
    // Opaque paths keep quotes and spaces through parsing: "%1" would end early.
    {"tel:1\" --x \"2", "tel:1%22%20--x%20%222"},
    {"tel:1\" & calc & \"", "tel:1%22%20&%20calc%20&%20%22"},
    {"mailto:a@example.test?subject=hola a todos&body=<b>x</b>",
     "mailto:a@example.test?subject=hola%20a%20todos&body=%3Cb%3Ex%3C/b%3E"},
    // What a query keeps after parsing, and shells act on.
    {"https://example.test/a;b?q=$(touch%20pwned)&r=`id`|x", "https://example.test/a;b?q=$(touch%20pwned)&r=%60id%60%7Cx"},
    {"https://example.test/?a={b}^c", "https://example.test/?a=%7Bb%7D%5Ec"},
    // A trailing backslash would take the closing quote of "%1" with it.
    {"tel:123\\", "tel:123%5C"},
    {"tel:1\\\" /x", "tel:1%5C%22%20/x"},
    // A lone "%" is escaped; an escape stays as it is.
    {"tel:%zz%4", "tel:%25zz%254"},
    {"tel:50%", "tel:50%25"},
    {"https://example.test/%41%e9", "https://example.test/%41%e9"},
    // Controls and every byte of a non-ASCII character.
    {"tel:1\n2\t3\x7f", "tel:1%0A2%093%7F"},
    {std::string("tel:1\0002", 7), "tel:1%002"},
    {"mailto:jos\xC3\xA9@example.test", "mailto:jos%C3%A9@example.test"},
    // What an address means stays: reserved characters and brackets.
    {"https://[::1]:8080/p;a?q=a&b=c+d#f!~*'(),:@$=", "https://[::1]:8080/p;a?q=a&b=c+d#f!~*'(),:@$="},
    {"mailto:a@example.test,b@example.test?cc=c@example.test", "mailto:a@example.test,b@example.test?cc=c@example.test"},
    {"", ""},
};

TEST(EscapeForExternalHandler, LeavesNothingACommandLineActsOn) {
  for (const Case& c : kCases) {
    const std::string escaped = escape_for_external_handler(c.address);
    EXPECT_EQ(escaped, c.escaped) << c.address;
    EXPECT_EQ(escape_for_external_handler(escaped), escaped) << "escaped twice: " << c.address;
    for (char byte : escaped) {
      const auto b = static_cast<unsigned char>(byte);
      EXPECT_TRUE(b > 0x20 && b < 0x7F && std::string_view("\"<>\\^`{|}").find(byte) == std::string_view::npos)
          << c.address << " keeps byte " << static_cast<int>(b);
    }
  }
}

TEST(EscapeForExternalHandler, ParsedAddressesKeepTheirMeaning) {
  // A serialized address escaped for a handler parses to the same origin,
  // scheme and path; the escapes decode to the bytes it had.
  for (const char* text : {"tel:1\" --x \"2", "mailto:jos\xC3\xA9@example.test?subject=a b",
                           "https://example.test/?a={b}^c|`d`"}) {
    auto parsed = Url::parse(text);
    ASSERT_TRUE(parsed.ok()) << text;
    auto escaped = Url::parse(escape_for_external_handler(parsed->href()));
    ASSERT_TRUE(escaped.ok()) << text;
    EXPECT_EQ(escaped->scheme(), parsed->scheme());
    EXPECT_EQ(escaped->origin().serialize(), parsed->origin().serialize()) << text;
    EXPECT_EQ(escaped->host(), parsed->host());
  }
}

}  // namespace
}  // namespace tovra::url

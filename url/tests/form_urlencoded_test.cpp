// application/x-www-form-urlencoded in both directions.
#include <gtest/gtest.h>

#include <string>

#include "tovra/url/url.h"

namespace tovra::url {
namespace {

TEST(FormUrlencoded, Serializer) {
  struct Case {
    std::string bytes;
    const char* encoded;
  };
  const Case cases[] = {
      {"azAZ09*-._", "azAZ09*-._"},
      {"a b", "a+b"},
      {"~!'()+&=/?#%", "%7E%21%27%28%29%2B%26%3D%2F%3F%23%25"},
      {"\xC3\xB1\xFF", "%C3%B1%FF"},
      {std::string("\0\n", 2), "%00%0A"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(form_urlencode(c.bytes), c.encoded) << c.bytes;
}

TEST(FormUrlencoded, Decoder) {
  struct Case {
    const char* text;
    const char* decoded;
  };
  const Case cases[] = {
      {"a+b%20c", "a b c"},
      {"%2B%2b", "++"},
      {"%", "%"},
      {"%4", "%4"},
      {"%zz%4G", "%zz%4G"},
      {"%C3%B1", "\xC3\xB1"},
      {"%FF%C3", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xFF", "\xEF\xBF\xBD"},
      {"%E2%82%AC%E2%82", "\xE2\x82\xAC\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) EXPECT_EQ(form_urldecode(c.text), c.decoded) << c.text;
}

TEST(FormUrlencoded, Parser) {
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    const char* query;
    Pairs pairs;
  };
  const Case cases[] = {
      {"", {}},
      {"&&", {}},
      {"code=abc&state=x%20y", {{"code", "abc"}, {"state", "x y"}}},
      {"a&=b&c=d=e&", {{"a", ""}, {"", "b"}, {"c", "d=e"}}},
      {"a+b=c+d", {{"a b", "c d"}}},
      {"?x=1", {{"?x", "1"}}},
      {"k=%FF", {{"k", "\xEF\xBF\xBD"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_form_urlencoded(c.query), c.pairs) << c.query;
}

}  // namespace
}  // namespace tovra::url

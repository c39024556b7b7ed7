// Origins decide which pages stay in the window, so equality is tested both ways.
#include <gtest/gtest.h>

#include "tovra/url/url.h"
#include "without_icu.h"

namespace tovra::url {
namespace {

Origin origin_of(std::string_view input) {
  Result<Url> url = Url::parse(input);
  EXPECT_TRUE(url.ok()) << input;
  return url.ok() ? url->origin() : Origin::opaque();
}

TEST(Origin, Serialization) {
  struct Case {
    const char* input;
    const char* origin;
  };
  const Case cases[] = {
      {"https://Tovra.app/x?y#z", "https://tovra.app"},
      {"https://tovra.app:443/", "https://tovra.app"},
      {"https://tovra.app:8443/", "https://tovra.app:8443"},
      {"http://[::1]:80/", "http://[::1]"},
      {"ws://127.0.0.1:81/", "ws://127.0.0.1:81"},
      {"ftp://h:21/", "ftp://h"},
      {"blob:https://tovra.app:444/uuid", "https://tovra.app:444"},
      {"blob:ftp://h/", "null"},
      {"blob:blob:https://tovra.app/", "null"},
      {"file:///C:/x", "null"},
      {"data:text/html,hi", "null"},
      {"tovra://auth?code=1", "null"},
      {"about:blank", "null"},
  };
  for (const Case& c : cases) EXPECT_EQ(origin_of(c.input).serialize(), c.origin) << c.input;
}

TEST(Origin, SameOrigin) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  const Case cases[] = {
      {"https://tovra.app/", "https://TOVRA.app:443/desktop/login?x#y", true},
      {"https://tovra.app/", "blob:https://tovra.app/123", true},
      {"https://tovra.app/", "http://tovra.app/", false},
      {"https://tovra.app/", "https://tovra.app:8443/", false},
      {"https://tovra.app/", "https://www.tovra.app/", false},
      {"https://tovra.app/", "https://tovra.app./", false},
      {"https://tovra.app/", "wss://tovra.app/", false},
      {"http://127.0.0.1/", "http://0x7f.0.0.1/", true},
      {"http://[::1]/", "http://[0:0::1]:80/", true},
      {"https://xn--bcher-kva.de/", "https://B\xC3\xBC" "cher.de/", true},
      {"file:///a", "file:///a", false},
      {"data:,x", "data:,x", false},
      {"tovra://auth", "tovra://auth", false},
  };
  for (const Case& c : cases) {
    if (auto b = Url::parse(c.b); !b.ok() && testing::not_checked_without_icu(b.error(), c.b)) continue;
    EXPECT_EQ(origin_of(c.a) == origin_of(c.b), c.same) << c.a << " vs " << c.b;
    EXPECT_EQ(origin_of(c.b) == origin_of(c.a), c.same) << c.b << " vs " << c.a;
  }
}

TEST(Origin, OpaqueEqualsNothing) {
  const Origin opaque = Origin::opaque();
  EXPECT_FALSE(opaque == opaque);
  EXPECT_FALSE(origin_of("null://x") == origin_of("null://x"));
  EXPECT_TRUE(opaque.is_opaque());
  const Origin tuple = Origin::tuple("https", "tovra.app", HostKind::domain, std::nullopt);
  EXPECT_FALSE(tuple.is_opaque());
  EXPECT_TRUE(tuple == origin_of("https://tovra.app/"));
  EXPECT_FALSE(tuple == opaque);
}

}  // namespace
}  // namespace tovra::url

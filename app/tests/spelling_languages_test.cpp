// Spanish first, then the user's languages, each once, as dictionary names.
#include "app/spelling_languages.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tovra {
namespace {

using testing::ElementsAre;

TEST(SpellingLanguages, SpanishFirstThenTheUsersLanguages) {
  // An English desktop: Spain's Spanish, then the user's English.
  EXPECT_THAT(spelling_languages({"en_US.UTF-8", "en_US", "en.UTF-8", "en", "C"}),
              ElementsAre("es_ES", "es", "en_US", "en"));
  // The user's own Spanish comes first, without Spain's.
  EXPECT_THAT(spelling_languages({"es_MX.UTF-8", "es_MX", "es.UTF-8", "es", "C"}), ElementsAre("es_MX", "es"));
  // Several languages keep their order; modifiers, encodings and dashes go.
  EXPECT_THAT(spelling_languages({"ca_ES.UTF-8@valencia", "es_ES", "en-GB", "POSIX"}),
              ElementsAre("es_ES", "es", "ca_ES", "en_GB"));
  // Nothing from the desktop (a C locale): Spanish alone.
  EXPECT_THAT(spelling_languages({"C"}), ElementsAre("es_ES", "es"));
  EXPECT_THAT(spelling_languages({}), ElementsAre("es_ES", "es"));
  EXPECT_THAT(spelling_languages({"es", "fr_FR"}), ElementsAre("es_ES", "es", "fr_FR"));
}

}  // namespace
}  // namespace tovra

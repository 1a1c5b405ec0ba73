#include "platform/system.h"

#include <gtest/gtest.h>
#include <locale.h>
#include <stdlib.h>

#include <string>

#include "locales.h"

namespace tarvila::platform {
namespace {

using tarvila::testing::LocaleAvailable;

// Reads the facts as the program would under the given LC_ALL.
SystemFacts FactsUnder(const char* locale) {
  setenv("LC_ALL", locale, 1);
  const SystemFacts facts = ReadSystemFacts();
  unsetenv("LC_ALL");
  setlocale(LC_ALL, "C");
  return facts;
}

struct LocaleCase {
  const char* locale;
  const char* console_encoding;
  char16_t decimal_separator;
};

TEST(ReadSystemFacts, FollowsTheUsersLocale) {
  const LocaleCase cases[] = {
      {"C", "UTF-8", u'.'},  // plain ASCII means UTF-8 on today's terminals
      {"C.UTF-8", "UTF-8", u'.'},
      {"ru_RU.UTF-8", "UTF-8", u','},
      {"ru_RU.KOI8-R", "KOI8-R", u','},
      {"no_SUCH.locale", "UTF-8", u'.'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale);
    if (std::string(c.locale).starts_with("ru") && !LocaleAvailable(c.locale)) {
      std::cout << "skipped: locale " << c.locale << " is not generated\n";
      continue;
    }
    const SystemFacts facts = FactsUnder(c.locale);
    EXPECT_EQ(facts.console_encoding, c.console_encoding);
    EXPECT_EQ(facts.decimal_separator, c.decimal_separator);
    EXPECT_EQ(facts.ansi_encoding, "CP1251") << "names use one encoding everywhere";
  }
}

}  // namespace
}  // namespace tarvila::platform

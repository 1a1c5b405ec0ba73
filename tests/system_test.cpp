#include "platform/system.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <locale.h>
#include <stdlib.h>

#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "console/errors.h"
#include "locales.h"
#include "platform/process.h"

namespace tarvila::test {
namespace {

using tarvila::test::LocaleAvailable;

// Reads the facts as the program would under the given LC_ALL.
platform::SystemFacts FactsUnder(const char* locale) {
  setenv("LC_ALL", locale, 1);
  platform::PrepareProcess();
  const platform::SystemFacts facts = platform::ReadSystemFacts();
  unsetenv("LC_ALL");
  setlocale(LC_ALL, "C");
  return facts;
}

struct LocaleCase {
  const char* locale;
  const char* console_encoding;
  char16_t decimal_separator;
};

// One test per locale, so that one the system has not generated skips alone.
class ReadSystemFactsTest : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(ReadSystemFactsTest, FollowsTheUsersLocale) {
  const LocaleCase& c = GetParam();
  if (std::string(c.locale).starts_with("ru") && !LocaleAvailable(c.locale)) {
    GTEST_SKIP() << "locale " << c.locale << " is not generated";
  }
  const platform::SystemFacts facts = FactsUnder(c.locale);
  EXPECT_EQ(facts.console_encoding, c.console_encoding);
  EXPECT_EQ(facts.decimal_separator, c.decimal_separator);
  EXPECT_EQ(facts.ansi_encoding, "CP1251") << "names use one encoding everywhere";
}

INSTANTIATE_TEST_SUITE_P(
    Locales, ReadSystemFactsTest,
    ::testing::Values(
        LocaleCase{"C", "UTF-8", u'.'},  // plain ASCII means UTF-8 on today's terminals
        LocaleCase{"C.UTF-8", "UTF-8", u'.'}, LocaleCase{"ru_RU.UTF-8", "UTF-8", u','},
        LocaleCase{"ru_RU.KOI8-R", "KOI8-R", u','}, LocaleCase{"no_SUCH.locale", "UTF-8", u'.'}),
    [](const ::testing::TestParamInfo<LocaleCase>& locale_case) {
      std::string name;
      for (const char ch : std::string(locale_case.param.locale)) {
        name += std::isalnum(ch) ? ch : '_';
      }
      return name;
    });

// The messages the user sees for the system's errors, and the codes the
// program asks, by what each means; the Windows program has its own table
// beside this one. EIO is 5 on Linux and EISCONN 106, the codes of "access
// denied" and of a bad number answer: neither must be taken for them.
TEST(EInOutError, PosixErrorsAreNamedByTheirMeaning) {
  struct Case {
    int native;
    inout_code::Code code;
    std::string message;
  };
  const std::vector<Case> cases = {
      {ENOENT, inout_code::kFileNotFound, "The specified file was not found"},
      {ENOTDIR, inout_code::kPathNotFound, "Invalid file name - %s"},
      {ENAMETOOLONG, inout_code::kPathNotFound, "Invalid file name - %s"},
      {EMFILE, inout_code::kTooManyOpenFiles, "Too many open files"},
      {ENFILE, inout_code::kTooManyOpenFiles, "Too many open files"},
      {EACCES, inout_code::kAccessDenied, "File access denied"},
      {EPERM, inout_code::kAccessDenied, "File access denied"},
      {EROFS, inout_code::kAccessDenied, "File access denied"},
      {EIO, inout_code::kOtherSystemFailure, "I/O error " + std::to_string(EIO)},
      {EISCONN, inout_code::kOtherSystemFailure, "I/O error " + std::to_string(EISCONN)},
      {ENOSPC, inout_code::kOtherSystemFailure, "I/O error " + std::to_string(ENOSPC)},
      {EPIPE, inout_code::kOtherSystemFailure, "I/O error " + std::to_string(EPIPE)},
  };
  for (const Case& c : cases) {
    const EInOutError error = EInOutError::FromSystemError(c.native);
    EXPECT_EQ(error.Message(), c.message) << c.native;
    EXPECT_EQ(error.Code(), c.code) << c.native;
    EXPECT_EQ(error.SystemCode(), c.native);
  }
}

}  // namespace
}  // namespace tarvila::test

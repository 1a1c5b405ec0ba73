#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "console/errors.h"
#include "platform/system.h"

namespace tarvila::test {
namespace {

// The tests run under wine in a Russian locale (tools/windows_tests.sh); a
// Windows of another language has other facts.
TEST(ReadSystemFacts, FollowsTheUsersRegionalSettings) {
  if (GetACP() != 1251) GTEST_SKIP() << "the system's ANSI code page is not 1251";
  const platform::SystemFacts facts = platform::ReadSystemFacts();
  EXPECT_EQ(facts.ansi_encoding, "CP1251");
  EXPECT_EQ(facts.decimal_separator, u',');
  // The tests' standard output is a pipe, which speaks the ANSI code page.
  EXPECT_EQ(facts.console_encoding, "CP1251");
}

TEST(EInOutError, WindowsErrorsKeepTheirOwnNumbers) {
  const std::vector<std::pair<int, std::string>> cases = {
      {ERROR_FILE_NOT_FOUND, "The specified file was not found"},
      {ERROR_PATH_NOT_FOUND, "Invalid file name - %s"},
      {ERROR_TOO_MANY_OPEN_FILES, "Too many open files"},
      {ERROR_ACCESS_DENIED, "File access denied"},
      {ERROR_SHARING_VIOLATION, "I/O error 32"},
      {ERROR_DISK_FULL, "I/O error 112"},
      {ERROR_INVALID_NAME, "I/O error 123"},
      {ERROR_NO_DATA, "I/O error 232"},  // the reader of a pipe has gone
  };
  for (const auto& [native, message] : cases) {
    EXPECT_EQ(EInOutError::FromSystemError(native).Message(), message) << native;
  }
}

// A file that another program holds is named in the program's own words, as
// the POSIX program names one whose lock another program keeps.
TEST(FailureReason, AFileAnotherProgramHoldsIsBusy) {
  for (const int native : {ERROR_SHARING_VIOLATION, ERROR_LOCK_VIOLATION}) {
    EXPECT_EQ(FailureReason(EInOutError::FromSystemError(native)), platform::kBusyFileDescription)
        << native;
  }
  EXPECT_NE(FailureReason(EInOutError::FromSystemError(ERROR_DISK_FULL)), platform::kBusyFileDescription);
}

}  // namespace
}  // namespace tarvila::test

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

// Windows numbers 100, 101 and 106 are also codes of the program's own
// failures: a system failure of that number is none of them.
TEST(EInOutError, WindowsErrorsKeepTheirOwnNumbers) {
  struct Case {
    int native;
    inout_code::Code code;
    std::string message;
  };
  const std::vector<Case> cases = {
      {ERROR_FILE_NOT_FOUND, inout_code::kFileNotFound, "The specified file was not found"},
      {ERROR_PATH_NOT_FOUND, inout_code::kPathNotFound, "Invalid file name - %s"},
      {ERROR_TOO_MANY_OPEN_FILES, inout_code::kTooManyOpenFiles, "Too many open files"},
      {ERROR_ACCESS_DENIED, inout_code::kAccessDenied, "File access denied"},
      {ERROR_SHARING_VIOLATION, inout_code::kOtherSystemFailure, "I/O error 32"},
      {ERROR_TOO_MANY_SEMAPHORES, inout_code::kOtherSystemFailure, "I/O error 100"},
      {ERROR_EXCL_SEM_ALREADY_OWNED, inout_code::kOtherSystemFailure, "I/O error 101"},
      {ERROR_SEM_USER_LIMIT, inout_code::kOtherSystemFailure, "I/O error 106"},
      {ERROR_DISK_FULL, inout_code::kOtherSystemFailure, "I/O error 112"},
      {ERROR_INVALID_NAME, inout_code::kOtherSystemFailure, "I/O error 123"},
      // the reader of a pipe has gone
      {ERROR_NO_DATA, inout_code::kOtherSystemFailure, "I/O error 232"},
  };
  for (const Case& c : cases) {
    const EInOutError error = EInOutError::FromSystemError(c.native);
    EXPECT_EQ(error.Message(), c.message) << c.native;
    EXPECT_EQ(error.Code(), c.code) << c.native;
    EXPECT_EQ(error.SystemCode(), c.native);
  }
}

// A file that another program holds is named in the program's own words, as
// the POSIX program names one whose lock another program keeps.
TEST(FailureReason, AFileAnotherProgramHoldsIsBusy) {
  for (const int native : {ERROR_SHARING_VIOLATION, ERROR_LOCK_VIOLATION}) {
    EXPECT_EQ(FailureReason(EInOutError::FromSystemError(native)), platform::kBusyFileDescription)
        << native;
  }
  EXPECT_NE(FailureReason(EInOutError::FromSystemError(ERROR_DISK_FULL)),
            platform::kBusyFileDescription);
}

}  // namespace
}  // namespace tarvila::test

/*
 * Checks which text and kind name each console error gives. One table passes codes straight to the
 * EInOutError constructor, the next passes errno values through FromSystemError, and the last
 * covers exceptions made without a code. Rows are compared with EXPECT macros, so a mismatch is
 * reported and the remaining rows still run.
 */
#include "console/errors.h"

#include <errno.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvila {
namespace {

TEST(EInOutError, MessageFollowsTheCodeTable) {
  // The %s is expected literally: Message() leaves it unfilled. Codes with no text of their own,
  // here 103 and 32, give "I/O error " and the number.
  const std::vector<std::pair<int, std::string>> cases = {
      {2, "The specified file was not found"},
      {3, "Invalid file name - %s"},
      {4, "Too many open files"},
      {5, "File access denied"},
      {100, "Read beyond end of file"},
      {101, "Disk full"},
      {103, "I/O error 103"},
      {106, "Invalid numeric input"},
      {32, "I/O error 32"},
  };
  for (const auto& [code, message] : cases) {
    const EInOutError error(code);
    EXPECT_EQ(error.Message(), message) << code;
    EXPECT_EQ(error.Code(), code);
    EXPECT_STREQ(error.KindName(), "EInOutError");
  }
}

TEST(EInOutError, SystemErrorsAreNamedByTheirMeaningNotTheirNumber) {
  // The numbers differ from the codes above: on Linux EMFILE is 24, yet its text must be that of
  // code 4.
  const std::vector<std::pair<int, std::string>> cases = {
      {ENOENT, "The specified file was not found"},
      {ENOTDIR, "Invalid file name - %s"},
      {ENAMETOOLONG, "Invalid file name - %s"},
      {EMFILE, "Too many open files"},
      {EACCES, "File access denied"},
      {EROFS, "File access denied"},
      // EIO is 5 on Linux, which must not read as "access denied".
      {EIO, "I/O error " + std::to_string(EIO)},
      {EPIPE, "I/O error 32"},
      {EISDIR, "I/O error 21"},
  };
  for (const auto& [native, message] : cases) {
    EXPECT_EQ(EInOutError::FromSystemError(native).Message(), message) << native;
  }
}

TEST(Exception, EachKindHasItsNameAndMessage) {
  const EZeroDivide zero_divide;
  const EInvalidOp invalid_op;
  const EOverflow overflow;
  const EOutOfMemory out_of_memory;
  // Called through the base class, each object must still answer as its own kind.
  const std::vector<std::pair<const Exception*, std::pair<std::string, std::string>>> cases = {
      {&zero_divide, {"EZeroDivide", "Floating point division by zero"}},
      {&invalid_op, {"EInvalidOp", "Invalid floating point operation"}},
      {&overflow, {"EOverflow", "Floating point overflow"}},
      {&out_of_memory, {"EOutOfMemory", "Out of memory"}},
  };
  for (const auto& [error, expected] : cases) {
    EXPECT_EQ(error->KindName(), expected.first);
    EXPECT_EQ(error->Message(), expected.second);
  }
}

}  // namespace
}  // namespace tarvila

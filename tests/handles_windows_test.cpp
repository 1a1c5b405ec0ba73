// The owner of a handle: it closes exactly once, what it gives away it no
// longer closes, and a quiet close leaves the last error to the failure
// before it.
#include "platform/handles_windows.h"

#include <gtest/gtest.h>

#include <utility>

namespace tarvila::test {
namespace {

using platform::UniqueHandle;

HANDLE OpenEvent() {
  return CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

bool IsOpen(HANDLE handle) {
  DWORD flags = 0;
  return GetHandleInformation(handle, &flags) != 0;
}

TEST(UniqueHandle, ClosesWhatItHoldsOnceAndNothingItGaveAway) {
  const HANDLE first = OpenEvent();
  const HANDLE second = OpenEvent();
  const HANDLE given = OpenEvent();
  {
    UniqueHandle owner(first);
    UniqueHandle moved(std::move(owner));
    EXPECT_FALSE(owner);
    EXPECT_EQ(moved.get(), first);
    UniqueHandle replaced(second);
    replaced = std::move(moved);  // closes `second`, takes `first`
    EXPECT_FALSE(IsOpen(second));
    EXPECT_TRUE(IsOpen(first));
    UniqueHandle released(given);
    EXPECT_EQ(released.Release(), given);
    EXPECT_FALSE(released);
  }
  EXPECT_FALSE(IsOpen(first));
  EXPECT_TRUE(IsOpen(given));
  CloseHandle(given);
  // Neither of the system's two marks of "no handle" is one to close.
  EXPECT_FALSE(UniqueHandle(nullptr));
  EXPECT_FALSE(UniqueHandle(INVALID_HANDLE_VALUE));
}

TEST(UniqueHandle, CloseReportsAndTheQuietCloseKeepsTheLastError) {
  UniqueHandle fine(OpenEvent());
  EXPECT_EQ(fine.Close(), 0);
  EXPECT_FALSE(fine);
  EXPECT_EQ(fine.Close(), ERROR_INVALID_HANDLE);

  const HANDLE quiet_handle = OpenEvent();
  UniqueHandle quiet(quiet_handle);
  SetLastError(ERROR_ACCESS_DENIED);
  quiet.Reset();
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(IsOpen(quiet_handle));
}

}  // namespace
}  // namespace tarvila::test

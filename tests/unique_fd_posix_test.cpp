// The owner of a descriptor: it closes exactly once, what it gives away it
// no longer closes, and a quiet close leaves errno to the failure before it.
#include "platform/unique_fd_posix.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <utility>

namespace tarvila::test {
namespace {

using platform::UniqueFd;

int OpenNull() {
  return ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

bool IsOpen(int fd) {
  return ::fcntl(fd, F_GETFD) != -1;
}

TEST(UniqueFd, ClosesWhatItHoldsOnceAndNothingItGaveAway) {
  const int first = OpenNull();
  const int second = OpenNull();
  const int given = OpenNull();
  {
    UniqueFd owner(first);
    UniqueFd moved(std::move(owner));
    EXPECT_FALSE(owner);
    EXPECT_EQ(moved.get(), first);
    UniqueFd replaced(second);
    replaced = std::move(moved);  // closes `second`, takes `first`
    EXPECT_FALSE(IsOpen(second));
    EXPECT_TRUE(IsOpen(first));
    UniqueFd released(given);
    EXPECT_EQ(released.Release(), given);
    EXPECT_FALSE(released);
  }
  EXPECT_FALSE(IsOpen(first));
  EXPECT_TRUE(IsOpen(given));
  ::close(given);
}

TEST(UniqueFd, CloseReportsAndTheQuietCloseKeepsErrno) {
  UniqueFd fine(OpenNull());
  EXPECT_EQ(fine.Close(), 0);
  EXPECT_FALSE(fine);
  EXPECT_EQ(fine.Close(), EBADF) << "nothing held, as close(-1) says";

  // A descriptor closed behind the owner's back makes its close fail.
  const int fd = OpenNull();
  UniqueFd reported(fd);
  ::close(fd);
  EXPECT_EQ(reported.Close(), EBADF);

  const int quiet_fd = OpenNull();
  UniqueFd quiet(quiet_fd);
  ::close(quiet_fd);
  errno = EACCES;
  quiet.Reset();
  EXPECT_EQ(errno, EACCES) << "the failed close's EBADF must not hide the failure before it";
  EXPECT_FALSE(quiet);
}

}  // namespace
}  // namespace tarvila::test

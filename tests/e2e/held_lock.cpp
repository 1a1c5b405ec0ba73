#include "e2e/held_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include "e2e/program_under_test.h"

namespace tarvila::e2e {

namespace {

int Lock(int fd, bool exclusive) {
  if (!Program().windows) return flock(fd, exclusive ? LOCK_EX : LOCK_SH);
  struct flock whole {};
  whole.l_type = exclusive ? F_WRLCK : F_RDLCK;
  whole.l_whence = SEEK_SET;  // from the start to any end
  return fcntl(fd, F_SETLK, &whole);
}

}  // namespace

// A record lock for writing needs a file open for writing; flock needs no
// right to write the file.
HeldLock::HeldLock(const std::string& path, bool exclusive)
    : fd_(open(path.c_str(), (exclusive && Program().windows ? O_RDWR : O_RDONLY) | O_CLOEXEC)) {
  EXPECT_GE(fd_, 0) << path;
  EXPECT_EQ(Lock(fd_, exclusive), 0) << path;
}

HeldLock::~HeldLock() {
  if (fd_ >= 0) close(fd_);
}

}  // namespace tarvila::e2e

#include "platform/unique_fd_posix.h"

#include <errno.h>
#include <unistd.h>

namespace tarvila::platform {

void UniqueFd::Reset(int fd) noexcept {
  const int old = std::exchange(fd_, fd);
  if (old < 0) return;
  const int error = errno;
  ::close(old);
  errno = error;
}

int UniqueFd::Close() {
  const int fd = Release();
  if (fd < 0) return EBADF;  // as close(-1) says
  // The descriptor is gone even when close reports EINTR: trying again could
  // close a descriptor that another thread has been given since.
  return ::close(fd) == 0 || errno == EINTR ? 0 : errno;
}

}  // namespace tarvila::platform

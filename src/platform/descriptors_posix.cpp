#include "platform/descriptors_posix.h"

#include <errno.h>
#include <poll.h>
#include <unistd.h>

namespace tarvila::platform {

namespace {

// A parent may leave a terminal or a pipe non-blocking, and the three
// standard streams of a terminal share that: waiting is ours to do. Returns
// 0 once the descriptor is ready for `events`, or the error.
int WaitFor(int fd, short events) {
  pollfd ready{.fd = fd, .events = events, .revents = 0};
  while (::poll(&ready, 1, -1) < 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

}  // namespace

int WriteAll(int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t count = ::write(fd, bytes, size);
    if (count < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        if (const int error = WaitFor(fd, POLLOUT)) return error;
        continue;
      }
      return errno;
    }
    bytes += count;
    size -= static_cast<std::size_t>(count);
  }
  return 0;
}

ByteSource::ReadResult ReadSome(int fd, char* buffer, std::size_t capacity) {
  for (;;) {
    const ssize_t count = ::read(fd, buffer, capacity);
    if (count >= 0) return {static_cast<std::size_t>(count), 0};
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (const int error = WaitFor(fd, POLLIN)) return {0, error};
      continue;
    }
    if (errno != EINTR) return {0, errno};
  }
}

}  // namespace tarvila::platform

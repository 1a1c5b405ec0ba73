/*
 * Wraps ppoll, write and read in loops that hand errors back as return values. When a descriptor
 * would block, the read and write loops wait for it, through WaitFor or the caller's own function,
 * and then try the same call again.
 */
#include "platform/descriptors_posix.h"

#include <errno.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

namespace tarvila::platform {

// A parent may leave a terminal or a pipe non-blocking, and the three
// standard streams of a terminal share that: waiting is ours to do.
int WaitFor(int fd, short events, const Patience& patience) {
  // 1500 milliseconds become 1 second and 500,000,000 nanoseconds; a negative number is never
  // used, as the limit is then null.
  const timespec timeout{.tv_sec = patience.milliseconds / 1000,
                         .tv_nsec = patience.milliseconds % 1000 * 1'000'000L};
  const timespec* limit = patience.milliseconds < 0 ? nullptr : &timeout;
  pollfd ready{.fd = fd, .events = events, .revents = 0};
  for (;;) {
    const int count = ::ppoll(&ready, 1, limit, patience.signals);
    // A hang-up or an error on the descriptor also counts as ready; the read or write that follows
    // reports it.
    if (count > 0) return 0;
    if (count == 0) return ETIMEDOUT;
    if (errno != EINTR || patience.signals != nullptr) return errno;
  }
}

int WriteAll(int fd, const char* bytes, std::size_t size) {
  return WriteAll(fd, bytes, size, [fd] { return WaitFor(fd, POLLOUT); });
}

int WriteAll(int fd, const char* bytes, std::size_t size,
             const std::function<int()>& wait_until_writable) {
  while (size > 0) {
    const ssize_t count = ::write(fd, bytes, size);
    if (count < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        if (const int error = wait_until_writable()) return error;
        continue;
      }
      return errno;
    }
    // After a short write, such as 4 bytes of 10, the loop goes on with the remaining 6.
    bytes += count;
    size -= static_cast<std::size_t>(count);
  }
  return 0;
}

ByteSource::ReadResult ReadSome(int fd, char* buffer, std::size_t capacity,
                                const Patience& patience) {
  for (;;) {
    const ssize_t count = ::read(fd, buffer, capacity);
    // A count of 0 with no error is the end of the input.
    if (count >= 0) return {static_cast<std::size_t>(count), 0};
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (const int error = WaitFor(fd, POLLIN, patience)) return {0, error};
      continue;
    }
    if (errno != EINTR) return {0, errno};
  }
}

}  // namespace tarvila::platform

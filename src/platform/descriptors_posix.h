// The system calls on a descriptor, retried as POSIX asks: a signal may cut a
// call short, and a write may take fewer bytes than it was given. Files, the
// standard streams and the line editor's key reader share them.
#pragma once

#include <signal.h>

#include <cstddef>
#include <functional>

#include "platform/streams.h"

namespace tarvila::platform {

// How long a wait for a descriptor may last, and which signals may end it.
struct Patience {
  int milliseconds = -1;  // for ever when negative
  // The signal mask in force while waiting, for a caller that holds signals
  // back everywhere else; a signal it lets through ends the wait, so that
  // the caller can act on what its handler noted. Null: the thread's own
  // mask, and a signal only restarts the wait.
  const sigset_t* signals = nullptr;
};

// Waits until `fd` is ready for `events` (POLLIN, POLLOUT); returns 0, or
// ETIMEDOUT, EINTR for a signal let through by `patience`, or the error.
int WaitFor(int fd, short events, const Patience& patience = {});

// Writes every byte, waiting where the descriptor is non-blocking and full;
// returns 0, or the errno of the call that failed.
int WriteAll(int fd, const char* bytes, std::size_t size);
// The same, with `wait_until_writable` doing the waiting: it returns 0 to go
// on, or the error that ends the write.
int WriteAll(int fd, const char* bytes, std::size_t size,
             const std::function<int()>& wait_until_writable);

// One read, started again when a signal interrupts it before it reads
// anything, and waiting as WaitFor does where the descriptor is non-blocking
// and empty: ETIMEDOUT and EINTR come from that wait.
ByteSource::ReadResult ReadSome(int fd, char* buffer, std::size_t capacity,
                                const Patience& patience = {});

}  // namespace tarvila::platform

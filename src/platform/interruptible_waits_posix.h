// Waits for what another program holds: a lock on a file, a pipe it has
// stopped reading. Each has a way out, so that a command fails with its line
// rather than hanging: the interrupt key (Ctrl+C), where a session on a
// terminal notes it and goes on, and else, where the key would end the
// process and lose the list, a limit of a few seconds, as a database's busy
// timeout gives a script. Only the waits end early; a write, once it may go
// on, finishes.
#pragma once

#include <errno.h>
#include <signal.h>

#include <chrono>
#include <optional>

#include "platform/wait_schedule.h"

namespace tarvila::platform {

// Set when the interrupt key is pressed while NoteInterrupt is its handler,
// which the line editor makes it for as long as a terminal session runs;
// cleared by whoever has acted on it.
extern volatile sig_atomic_t interrupt_requested;
extern "C" void NoteInterrupt(int);

// The native code with which a wait for another program was given up; it
// reads as a file that another program keeps busy.
inline constexpr int kWaitGivenUp = EWOULDBLOCK;

class OthersWait {
 public:
  using Clock = WaitSchedule::Clock;

  // Over at the interrupt key, where it is noted, and after `limit`, where
  // there is one.
  explicit OthersWait(std::optional<Clock::duration> limit);

  // For a lock: until the interrupt key where it is noted, else at most
  // kLockLimit.
  static OthersWait ForLock();
  // For a pipe's reader, who may be slow by right: until the interrupt key
  // where it is noted, else for as long as a blocking write would wait.
  static OthersWait ForReader();

  // Whether to give up: the key was pressed, or the limit has passed.
  bool Over() const;
  // Sleeps for the next pause of the schedule; the interrupt key cuts it short.
  void Pause();
  // Waits until `fd` is ready for `events` (POLLIN, POLLOUT); returns 0, or
  // kWaitGivenUp once the wait is over, or the error of the wait.
  int UntilReady(int fd, short events);

 private:
  WaitSchedule schedule_;
};

// Whether the interrupt key is noted rather than ending the process.
bool InterruptKeyNoted();

}  // namespace tarvila::platform

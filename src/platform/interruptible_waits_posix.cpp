/*
 * Waits step by step, each step as long as the schedule says. The signal handler only sets a flag;
 * Over reads it along with the limit, and UntilReady asks Over before each poll. Nothing here
 * clears the flag, so until a caller does, further waits end at once.
 */
#include "platform/interruptible_waits_posix.h"

#include <poll.h>
#include <time.h>

namespace tarvila::platform {

volatile sig_atomic_t interrupt_requested = 0;

extern "C" void NoteInterrupt(int) {
  interrupt_requested = 1;
}

bool InterruptKeyNoted() {
  struct sigaction current {};
  return ::sigaction(SIGINT, nullptr, &current) == 0 && current.sa_handler == NoteInterrupt;
}

OthersWait::OthersWait(std::optional<Clock::duration> limit) : schedule_(limit) {}

OthersWait OthersWait::ForLock() {
  if (InterruptKeyNoted()) return OthersWait(std::nullopt);
  return OthersWait(kLockLimit);
}

OthersWait OthersWait::ForReader() {
  return OthersWait(std::nullopt);
}

bool OthersWait::Over() const {
  return interrupt_requested != 0 || schedule_.LimitPassed();
}

void OthersWait::Pause() {
  const std::chrono::milliseconds pause = schedule_.NextPause();
  // 1500 ms splits into 1 s and 500,000,000 ns; nanosleep rejects a tv_nsec of a whole second.
  const timespec time{.tv_sec = static_cast<time_t>(pause.count() / 1000),
                      .tv_nsec = static_cast<long>(pause.count() % 1000 * 1'000'000L)};
  // A signal ends the sleep early, and the caller looks at its note.
  ::nanosleep(&time, nullptr);
}

int OthersWait::UntilReady(int fd, short events) {
  pollfd ready{.fd = fd, .events = events, .revents = 0};
  for (;;) {
    if (Over()) return kWaitGivenUp;
    // A signal landing between the check and poll is seen once this pause runs out.
    const int count = ::poll(&ready, 1, static_cast<int>(schedule_.NextPause().count()));
    if (count > 0) return 0;
    if (count < 0 && errno != EINTR) return errno;
  }
}

}  // namespace tarvila::platform

#include "platform/interruptible_waits_posix.h"

#include <poll.h>
#include <time.h>

#include <algorithm>

namespace tarvila::platform {

volatile sig_atomic_t interrupt_requested = 0;

extern "C" void NoteInterrupt(int) {
  interrupt_requested = 1;
}

namespace {

constexpr std::chrono::milliseconds kLongestPause{100};

}  // namespace

bool InterruptKeyNoted() {
  struct sigaction current {};
  return ::sigaction(SIGINT, nullptr, &current) == 0 && current.sa_handler == NoteInterrupt;
}

OthersWait::OthersWait(std::optional<Clock::duration> limit) {
  if (limit) deadline_ = Clock::now() + *limit;
}

OthersWait OthersWait::ForLock() {
  if (InterruptKeyNoted()) return OthersWait(std::nullopt);
  return OthersWait(kLockLimit);
}

OthersWait OthersWait::ForReader() {
  return OthersWait(std::nullopt);
}

bool OthersWait::Over() const {
  return interrupt_requested != 0 || (deadline_ && Clock::now() >= *deadline_);
}

// Short at first, as the other program mostly finishes at once; then long
// enough not to spin, and short enough that the key is answered at once.
std::chrono::milliseconds OthersWait::NextPause() {
  std::chrono::milliseconds pause = pause_;
  pause_ = std::min(pause_ * 2, kLongestPause);
  if (deadline_) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline_ - Clock::now());
    pause = std::clamp(left, std::chrono::milliseconds{0}, pause);
  }
  return pause;
}

void OthersWait::Pause() {
  const std::chrono::milliseconds pause = NextPause();
  const timespec time{.tv_sec = static_cast<time_t>(pause.count() / 1000),
                      .tv_nsec = static_cast<long>(pause.count() % 1000 * 1'000'000L)};
  // A signal ends the sleep early, and the caller looks at its note.
  ::nanosleep(&time, nullptr);
}

int OthersWait::UntilReady(int fd, short events) {
  pollfd ready{.fd = fd, .events = events, .revents = 0};
  for (;;) {
    if (Over()) return kWaitGivenUp;
    const int count = ::poll(&ready, 1, static_cast<int>(NextPause().count()));
    if (count > 0) return 0;
    if (count < 0 && errno != EINTR) return errno;
  }
}

}  // namespace tarvila::platform

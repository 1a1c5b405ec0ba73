// When a wait for another program looks again, and when it gives up. The
// other program mostly finishes at once, so the first looks come soon; then
// they come often enough that the interrupt key is answered at once, and
// seldom enough not to spin.
#pragma once

#include <chrono>
#include <optional>

namespace tarvila::platform {

// How long a lock held by another program is waited for where the interrupt
// key would end the process.
inline constexpr std::chrono::seconds kLockLimit{5};

class WaitSchedule {
 public:
  using Clock = std::chrono::steady_clock;

  // Without a limit the wait goes on until its waiter gives it up.
  explicit WaitSchedule(std::optional<Clock::duration> limit);

  bool LimitPassed() const;
  // The next pause: 1 ms at first, twice as long each time up to a tenth of a
  // second, and never past the limit.
  std::chrono::milliseconds NextPause();

 private:
  std::optional<Clock::time_point> deadline_;
  std::chrono::milliseconds pause_{1};
};

}  // namespace tarvila::platform

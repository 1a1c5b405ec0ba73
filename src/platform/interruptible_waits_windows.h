// Waits for what another program holds: a lock on a file. Each has a way
// out, so that a command fails with its line rather than hanging: Ctrl+C,
// where a session at a console notes it and goes on, and else, where the key
// would end the process and lose the list, a limit of a few seconds, as a
// database's busy timeout gives a script.
#pragma once

#include <windows.h>

#include <optional>

#include "platform/wait_schedule.h"

namespace tarvila::platform {

// The native code with which a wait for another program was given up; it
// reads as a file that another program keeps busy.
inline constexpr int kWaitGivenUp = ERROR_LOCK_VIOLATION;

class OthersWait {
 public:
  using Clock = WaitSchedule::Clock;

  // Over at Ctrl+C, where it is noted, and after `limit`, where there is one.
  explicit OthersWait(std::optional<Clock::duration> limit);

  // For a lock: until Ctrl+C where it is noted, else at most kLockLimit.
  static OthersWait ForLock();

  // Whether to give up: the key was pressed, or the limit has passed.
  bool Over() const;
  // Sleeps for the next pause of the schedule; the key cuts it short.
  void Pause();

 private:
  WaitSchedule schedule_;
};

}  // namespace tarvila::platform

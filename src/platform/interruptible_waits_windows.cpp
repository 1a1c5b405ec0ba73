/*
 * Waits in pauses that a console interrupt can cut short; Pause reports nothing, so Over must be
 * asked after each.
 */
#include "platform/interruptible_waits_windows.h"

#include "platform/console_control_windows.h"

namespace tarvila::platform {

OthersWait::OthersWait(std::optional<Clock::duration> limit) : schedule_(limit) {}

OthersWait OthersWait::ForLock() {
  // Without a limit, only the interrupt ends this wait.
  if (ConsoleInterruptsNoted()) return OthersWait(std::nullopt);
  return OthersWait(kLockLimit);
}

bool OthersWait::Over() const {
  return ConsoleInterruptRequested() || schedule_.LimitPassed();
}

void OthersWait::Pause() {
  AwaitConsoleInterrupt(static_cast<DWORD>(schedule_.NextPause().count()));
}

}  // namespace tarvila::platform

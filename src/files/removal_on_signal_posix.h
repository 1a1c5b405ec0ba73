// A temporary file that a signal ending the process must not leave behind:
// a save interrupted by Ctrl+C or Ctrl+\, a hang-up, a request to terminate,
// an alarm or a limit of processor time removes its half-written file on the
// way out, as the signal still ends the process.
#pragma once

#include <string>

#include "platform/signals_held_posix.h"

namespace tarvila::files {

// Keeps those signals waiting while it exists, so that a file is never
// made or renamed without its removal being arranged or cancelled with it.
class DeadlySignalsHeld {
 public:
  DeadlySignalsHeld();

 private:
  platform::SignalsHeld held_;
};

// Arranges that the signals remove the file at `path` before the process
// ends. Signals that the process catches or ignores keep their handling:
// they do not end it. One file at a time.
void RemoveOnDeadlySignal(const std::string& path);
// Cancels the removal and gives the signals back their handling.
void CancelRemovalOnSignal();

}  // namespace tarvila::files

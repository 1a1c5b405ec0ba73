// The signals of the user's terminal while the line editor is open: Ctrl+C,
// a new size of the window and Ctrl+Z. Their handlers only take note; the
// wait for a typed byte lets them through, and the editor acts on the notes
// between two waits, where it can draw and the terminal's mode is its own.
// Ctrl+C is noted beside the waits that it ends elsewhere too
// (platform::interrupt_requested).
#pragma once

#include <signal.h>

#include "platform/signals_held_posix.h"

namespace tarvila::terminal {

// While the editor is open, Ctrl+C no longer ends the program: a typed line
// or a listing can be dropped without losing the cities. A new size of the
// window is noted too. The handlers restart interrupted calls, so a write in
// progress never sees the key; a wait for another program looks at its note
// and gives up.
class InterruptAndResizeCaught {
 public:
  InterruptAndResizeCaught();
  ~InterruptAndResizeCaught();
  InterruptAndResizeCaught(const InterruptAndResizeCaught&) = delete;
  InterruptAndResizeCaught& operator=(const InterruptAndResizeCaught&) = delete;

 private:
  struct sigaction previous_interrupt_ {};
  struct sigaction previous_size_change_ {};
};

// Ctrl+Z, while it lasts, is only noted: the program stops once the terminal
// is back in line mode (StopUntilContinued), and the line is drawn again
// after fg. At any other time Ctrl+Z stops the program as it did before.
class StopCaught {
 public:
  StopCaught();
  ~StopCaught();
  StopCaught(const StopCaught&) = delete;
  StopCaught& operator=(const StopCaught&) = delete;

 private:
  struct sigaction previous_ {};
};

// Keeps the three signals waiting while it lasts, so that a check of their
// notes and the wait after it cannot miss one between them: the wait lets
// them through with previous().
class KeySignalsHeld : public platform::SignalsHeld {
 public:
  KeySignalsHeld() : platform::SignalsHeld({SIGINT, SIGWINCH, SIGTSTP}) {}
};

// Whether the window's size changed, or Ctrl+Z was pressed under StopCaught,
// since the last call; each note is taken once.
bool TakeSizeChange();
bool TakeStopRequest();

// Stops the process as Ctrl+Z would have without StopCaught, and returns
// after fg. SIGTSTP must be held (KeySignalsHeld).
void StopUntilContinued();

}  // namespace tarvila::terminal

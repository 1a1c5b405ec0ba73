// Ctrl+C and Ctrl+Break at a console the user types at. The system runs a
// console's control handlers on a thread of their own, while the program
// may be anywhere: waiting for a line, writing a listing or in the middle of
// a save. The key is only noted here, for the reader of the console and the
// listings to act on where they can, so that it never ends the program and
// never interrupts a write.
#pragma once

#include <windows.h>

namespace tarvila::platform {

// While one lives, Ctrl+C and Ctrl+Break are noted instead of ending the
// process. Closing the window, logging off and shutting down are left to the
// handlers registered before it, and to the system.
class ConsoleInterrupts {
 public:
  ConsoleInterrupts();
  ~ConsoleInterrupts();
  ConsoleInterrupts(const ConsoleInterrupts&) = delete;
  ConsoleInterrupts& operator=(const ConsoleInterrupts&) = delete;

  // Whether a key has been noted since the last Take.
  bool Requested() const;
  // Clears the note; true when there was one.
  bool Take();
  // Waits at most `milliseconds` for a note, for a read that the key cut
  // short before its handler has run; true when there is one.
  bool Await(DWORD milliseconds) const;
};

// The handler as the system calls it: notes Ctrl+C and Ctrl+Break and claims
// them (TRUE); any other event goes on to the next handler (FALSE).
BOOL WINAPI NoteConsoleInterrupt(DWORD event);

// Whether Ctrl+C and Ctrl+Break are noted rather than ending the process:
// a ConsoleInterrupts lives.
bool ConsoleInterruptsNoted();
// Whether a key has been noted and not taken yet, for those who only look.
bool ConsoleInterruptRequested();
// Waits at most `milliseconds` for a note; true when there is one.
bool AwaitConsoleInterrupt(DWORD milliseconds);

}  // namespace tarvila::platform

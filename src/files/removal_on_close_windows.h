// Saves that the console's events ending the process must not cut in two or
// leave a temporary file behind: closing the console window, logging off,
// shutting down, and Ctrl+C or Ctrl+Break where they end the process.
//
// Which events end the process: the close, log-off and shutdown events
// always (the system ends the process once its handlers return, or a few
// seconds after the event at the latest); Ctrl+C and Ctrl+Break only where
// standard input is no console. On a console the session takes them itself
// and goes on, through a handler of its own; this one then notes them at
// once, for a save that waits for another program's lock to give up, holds
// them back until a running save has ended and passes them on, so that the
// two handlers agree whichever of them was registered first (the system
// calls the last registered first, until one takes the event).
//
// When an event ends the process, a running save is given a few seconds to
// finish; then no save begins a rename or a write in place any more, one
// already begun is waited for, and a temporary file not renamed yet is
// removed. The database then holds its old content or its new content, whole.
#pragma once

#include <windows.h>

namespace tarvila::files {

// One save, from finding its place to its end. Its file operations that must
// not be cut short ask it first, and are refused once the process is ending.
class GuardedSave {
 public:
  GuardedSave();
  ~GuardedSave();
  GuardedSave(const GuardedSave&) = delete;
  GuardedSave& operator=(const GuardedSave&) = delete;

  // Creates the temporary file with `create`, unless the process is ending
  // (ERROR_OPERATION_ABORTED), and arranges that the process does not end
  // with it: the handle `create` returns must have DELETE access. Returns 0
  // or the error of `create`, which returns INVALID_HANDLE_VALUE on failure.
  template <typename Create>
  int MakeTemporary(Create create, HANDLE& made) {
    const int refused = BeginTemporary();
    if (refused != 0) return refused;
    made = create();
    const int error = made == INVALID_HANDLE_VALUE ? static_cast<int>(GetLastError()) : 0;
    EndTemporary(made);
    return error;
  }
  // The temporary file is renamed or removed: the process may end without it.
  void ForgetTemporary();

  // Begins a part that must be done whole once begun (the rename, or the
  // writing in place): 0, or ERROR_OPERATION_ABORTED once the process is
  // ending. The part ends with EndWholePart or, at the latest, with the save.
  int BeginWholePart();
  void EndWholePart();

 private:
  int BeginTemporary();
  void EndTemporary(HANDLE made);

  bool admitted_;
  bool in_whole_part_ = false;
  HANDLE temporary_ = INVALID_HANDLE_VALUE;
};

// Registers the console event handler, once for the process.
void WatchConsoleEvents();

// The handler itself: it never takes an event, it only gets the saves ready
// for it, so it returns FALSE.
BOOL WINAPI GetSavesReadyForConsoleEvent(DWORD event);

// What the handler does for an event that ends the process: a running save
// is given `finish_within_ms` to end, then none begins a whole part, a whole
// part under way is waited for, and every temporary file is removed.
void EndSavesForExit(DWORD finish_within_ms);

// What it does for Ctrl+C and Ctrl+Break taken by the session: waits for the
// saves that run to end.
void WaitForRunningSaves();

// Lets saves begin again after EndSavesForExit, for a process that goes on:
// one that called the handler itself rather than receiving the event.
void LetSavesBeginAgain();

}  // namespace tarvila::files

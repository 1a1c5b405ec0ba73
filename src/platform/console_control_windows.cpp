#include "platform/console_control_windows.h"

#include <atomic>

namespace tarvila::platform {

namespace {

std::atomic<bool> noted{false};

// Set with the note, for a reader that waits for it; made once, as the
// handler may run while no reader exists.
HANDLE NoteEvent() {
  static const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  return event;
}

}  // namespace

BOOL WINAPI NoteConsoleInterrupt(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  noted.store(true);
  if (const HANDLE note = NoteEvent()) SetEvent(note);
  return TRUE;
}

ConsoleInterrupts::ConsoleInterrupts() {
  NoteEvent();
  SetConsoleCtrlHandler(NoteConsoleInterrupt, TRUE);
}

ConsoleInterrupts::~ConsoleInterrupts() {
  SetConsoleCtrlHandler(NoteConsoleInterrupt, FALSE);
}

bool ConsoleInterrupts::Requested() const {
  return noted.load();
}

bool ConsoleInterrupts::Take() {
  if (const HANDLE note = NoteEvent()) ResetEvent(note);
  return noted.exchange(false);
}

bool ConsoleInterrupts::Await(DWORD milliseconds) const {
  if (noted.load()) return true;
  if (const HANDLE note = NoteEvent()) WaitForSingleObject(note, milliseconds);
  return noted.load();
}

}  // namespace tarvila::platform

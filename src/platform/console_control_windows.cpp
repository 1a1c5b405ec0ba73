#include "platform/console_control_windows.h"

#include <atomic>

namespace tarvila::platform {

namespace {

std::atomic<bool> noted{false};
std::atomic<int> noting{0};  // the ConsoleInterrupts alive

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

bool ConsoleInterruptsNoted() {
  return noting.load() > 0;
}

bool ConsoleInterruptRequested() {
  return noted.load();
}

bool AwaitConsoleInterrupt(DWORD milliseconds) {
  if (noted.load()) return true;
  if (const HANDLE note = NoteEvent()) WaitForSingleObject(note, milliseconds);
  return noted.load();
}

ConsoleInterrupts::ConsoleInterrupts() {
  NoteEvent();
  SetConsoleCtrlHandler(NoteConsoleInterrupt, TRUE);
  ++noting;
}

ConsoleInterrupts::~ConsoleInterrupts() {
  --noting;
  SetConsoleCtrlHandler(NoteConsoleInterrupt, FALSE);
}

bool ConsoleInterrupts::Requested() const {
  return ConsoleInterruptRequested();
}

bool ConsoleInterrupts::Take() {
  if (const HANDLE note = NoteEvent()) ResetEvent(note);
  return noted.exchange(false);
}

bool ConsoleInterrupts::Await(DWORD milliseconds) const {
  return AwaitConsoleInterrupt(milliseconds);
}

}  // namespace tarvila::platform

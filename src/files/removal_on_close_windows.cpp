#include "files/removal_on_close_windows.h"

#include <algorithm>
#include <vector>

#include "platform/console_control_windows.h"
#include "platform/handles_windows.h"

namespace tarvila::files {

namespace {

// How long a save that runs when the process is to end may go on before its
// temporary file is given up; the system ends the process some five seconds
// after the event, and a write in place or a rename already begun needs the rest.
constexpr DWORD kFinishWithinMs = 3000;

// What the saves and the handler's thread share, under one lock.
struct Saves {
  SRWLOCK lock = SRWLOCK_INIT;
  CONDITION_VARIABLE changed = CONDITION_VARIABLE_INIT;
  int running = 0;       // admitted saves not ended yet
  int whole_parts = 0;   // whole parts under way
  bool ending = false;   // no save is admitted any more
  bool cut_off = false;  // no whole part or temporary file begins any more
  std::vector<HANDLE> temporaries;
};

Saves& Shared() {
  static Saves saves;
  return saves;
}

class Locked {
 public:
  Locked() : saves_(Shared()) { AcquireSRWLockExclusive(&saves_.lock); }
  ~Locked() { ReleaseSRWLockExclusive(&saves_.lock); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;

  Saves* operator->() const { return &saves_; }
  // Waits for a change for at most `ms`; false when the time is over.
  bool Wait(DWORD ms) { return SleepConditionVariableSRW(&saves_.changed, &saves_.lock, ms, 0); }
  void Tell() { WakeAllConditionVariable(&saves_.changed); }

 private:
  Saves& saves_;
};

void Remove(HANDLE temporary) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = TRUE;
  // The name goes now or when the last handle closes: at the latest when the
  // process ends.
  SetFileInformationByHandle(temporary, FileDispositionInfo, &disposition, sizeof disposition);
}

bool InputIsConsole() {
  return platform::IsConsole(GetStdHandle(STD_INPUT_HANDLE));
}

}  // namespace

GuardedSave::GuardedSave() {
  Locked saves;
  admitted_ = !saves->ending;
  if (admitted_) ++saves->running;
}

GuardedSave::~GuardedSave() {
  ForgetTemporary();
  EndWholePart();
  Locked saves;
  if (admitted_) --saves->running;
  saves.Tell();
}

int GuardedSave::BeginTemporary() {
  // Held until EndTemporary: the handler finds the file made or not made.
  AcquireSRWLockExclusive(&Shared().lock);
  if (admitted_ && !Shared().cut_off) return 0;
  ReleaseSRWLockExclusive(&Shared().lock);
  return ERROR_OPERATION_ABORTED;
}

void GuardedSave::EndTemporary(HANDLE made) {
  if (made != INVALID_HANDLE_VALUE) {
    temporary_ = made;
    Shared().temporaries.push_back(made);
  }
  ReleaseSRWLockExclusive(&Shared().lock);
}

void GuardedSave::ForgetTemporary() {
  if (temporary_ == INVALID_HANDLE_VALUE) return;
  Locked saves;
  std::erase(saves->temporaries, temporary_);
  temporary_ = INVALID_HANDLE_VALUE;
}

int GuardedSave::BeginWholePart() {
  Locked saves;
  if (!admitted_ || saves->cut_off) return ERROR_OPERATION_ABORTED;
  if (!in_whole_part_) ++saves->whole_parts;
  in_whole_part_ = true;
  return 0;
}

void GuardedSave::EndWholePart() {
  if (!in_whole_part_) return;
  Locked saves;
  --saves->whole_parts;
  in_whole_part_ = false;
  saves.Tell();
}

void EndSavesForExit(DWORD finish_within_ms) {
  Locked saves;
  saves->ending = true;
  const ULONGLONG deadline = GetTickCount64() + finish_within_ms;
  for (ULONGLONG now = GetTickCount64(); saves->running > 0 && now < deadline;
       now = GetTickCount64()) {
    saves.Wait(static_cast<DWORD>(deadline - now));
  }
  saves->cut_off = true;
  while (saves->whole_parts > 0) saves.Wait(INFINITE);
  for (const HANDLE temporary : saves->temporaries) Remove(temporary);
}

void WaitForRunningSaves() {
  Locked saves;
  while (saves->running > 0) saves.Wait(INFINITE);
}

void LetSavesBeginAgain() {
  Locked saves;
  saves->ending = false;
  saves->cut_off = false;
}

BOOL WINAPI GetSavesReadyForConsoleEvent(DWORD event) {
  const bool interrupt = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
  if (interrupt && InputIsConsole()) {
    platform::NoteConsoleInterrupt(event);
    WaitForRunningSaves();
  } else {
    EndSavesForExit(kFinishWithinMs);
  }
  return FALSE;
}

void WatchConsoleEvents() {
  static const bool watched = SetConsoleCtrlHandler(GetSavesReadyForConsoleEvent, TRUE) != 0;
  static_cast<void>(watched);
}

}  // namespace tarvila::files

/*
 * The handlers here only set flags, and ordinary code collects those flags later through the Take
 * functions. Each guard object saves the action it replaces and puts it back on destruction, so
 * nested guards of one signal must end in reverse order.
 */
#include "terminal/terminal_signals.h"

#include "platform/interruptible_waits_posix.h"

namespace tarvila::terminal {

namespace {

volatile sig_atomic_t size_changed = 0;
volatile sig_atomic_t stop_requested = 0;

extern "C" void NoteSizeChange(int) {
  size_changed = 1;
}
extern "C" void NoteStop(int) {
  stop_requested = 1;
}

void Catch(int signal, void (*handler)(int), struct sigaction& previous) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, &previous);
}

// Clears the note before the caller acts on it, so a signal arriving during that work leaves a new
// one. Several signals before one call count as one.
bool Take(volatile sig_atomic_t& note) {
  if (note == 0) return false;
  note = 0;
  return true;
}

}  // namespace

InterruptAndResizeCaught::InterruptAndResizeCaught() {
  Catch(SIGINT, platform::NoteInterrupt, previous_interrupt_);
  Catch(SIGWINCH, NoteSizeChange, previous_size_change_);
}

InterruptAndResizeCaught::~InterruptAndResizeCaught() {
  sigaction(SIGINT, &previous_interrupt_, nullptr);
  sigaction(SIGWINCH, &previous_size_change_, nullptr);
}

StopCaught::StopCaught() {
  Catch(SIGTSTP, NoteStop, previous_);
}

StopCaught::~StopCaught() {
  sigaction(SIGTSTP, &previous_, nullptr);
}

bool TakeSizeChange() {
  return Take(size_changed);
}

bool TakeStopRequest() {
  return Take(stop_requested);
}

void StopUntilContinued() {
  struct sigaction stop {};
  struct sigaction caught {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  sigaction(SIGTSTP, &stop, &caught);
  // Held by the caller, the signal only becomes pending here; unblocking it below delivers it
  // under the default action.
  raise(SIGTSTP);
  sigset_t tstp;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &tstp, nullptr);  // stops here
  sigprocmask(SIG_BLOCK, &tstp, nullptr);
  sigaction(SIGTSTP, &caught, nullptr);
}

}  // namespace tarvila::terminal

#include "files/removal_on_signal_posix.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cstring>

namespace tarvila::files {

namespace {

// Every signal that ends the process by default and that comes from outside
// it: a user's keys (Ctrl+C, Ctrl+\), kill, timeout, the limits of ulimit, a
// reader gone from a pipe, and the signals without a fixed meaning. Those
// that the process ignores (SIGPIPE, SIGXFSZ) keep being ignored. A fault of
// the process's own (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS,
// SIGTRAP) is not among them: it leaves what it left for its examination.
sigset_t MakeDeadlySet() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : {SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGALRM, SIGTERM, SIGUSR1, SIGUSR2,
                           SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF}) {
    sigaddset(&set, signal);
  }
#ifdef SIGPOLL
  sigaddset(&set, SIGPOLL);
#endif
#ifdef SIGIO
  sigaddset(&set, SIGIO);
#endif
#ifdef SIGSTKFLT
  sigaddset(&set, SIGSTKFLT);
#endif
#ifdef SIGPWR
  sigaddset(&set, SIGPWR);
#endif
#ifdef SIGLOST
  sigaddset(&set, SIGLOST);
#endif
#ifdef SIGEMT
  sigaddset(&set, SIGEMT);
#endif
  // The real-time signals; those that the C library keeps for itself lie
  // below SIGRTMIN.
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) sigaddset(&set, signal);
  return set;
}

// Made on the first use, which is never in a handler.
const sigset_t& DeadlySet() {
  static const sigset_t set = MakeDeadlySet();
  return set;
}

// Written only while the signals are held, read only by their handler.
char pending_path[PATH_MAX + 1];
std::array<struct sigaction, NSIG> previous_handling;
std::array<bool, NSIG> replaced{};

extern "C" void RemoveAndEnd(int signal) {
  if (pending_path[0] != '\0') unlink(pending_path);
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(signal, &default_action, nullptr);
  // Held while its handler runs, the signal arrives again once the handler
  // returns, and then ends the process as it would have, with a core dump
  // where the signal makes one.
  raise(signal);
}

}  // namespace

DeadlySignalsHeld::DeadlySignalsHeld() : held_(DeadlySet()) {}

void RemoveOnDeadlySignal(const std::string& path) {
  if (path.size() > PATH_MAX) return;
  DeadlySignalsHeld held;
  std::memcpy(pending_path, path.c_str(), path.size() + 1);
  for (int signal = 1; signal < NSIG; ++signal) {
    if (sigismember(&DeadlySet(), signal) != 1) continue;
    struct sigaction current {};
    sigaction(signal, nullptr, &current);
    replaced[signal] = current.sa_handler == SIG_DFL && (current.sa_flags & SA_SIGINFO) == 0;
    if (!replaced[signal]) continue;
    previous_handling[signal] = current;
    struct sigaction removal {};
    removal.sa_handler = RemoveAndEnd;
    // One removal at a time: another of the signals waits for its end.
    removal.sa_mask = DeadlySet();
    sigaction(signal, &removal, nullptr);
  }
}

void CancelRemovalOnSignal() {
  DeadlySignalsHeld held;
  pending_path[0] = '\0';
  for (int signal = 1; signal < NSIG; ++signal) {
    if (replaced[signal]) sigaction(signal, &previous_handling[signal], nullptr);
    replaced[signal] = false;
  }
}

}  // namespace tarvila::files

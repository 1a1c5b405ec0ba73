/*
 * Deletes one noted file when a deadly signal ends the process. Arming stores the path and
 * installs a handler; cancelling clears the path and puts back the handling recorded as replaced.
 * Both hold the signals meanwhile, so the handler finds the path whole.
 */
#include "platform/removal_on_signal_posix.h"

#include <limits.h>
#include <unistd.h>

#include <array>
#include <cstring>

namespace tarvila::platform {

namespace {

constexpr std::array kDeadlySignals = {SIGINT, SIGTERM, SIGHUP};

// Written only while the signals are held, read only by their handler.
char pending_path[PATH_MAX + 1];
std::array<struct sigaction, kDeadlySignals.size()> previous_handling;
std::array<bool, kDeadlySignals.size()> replaced{};

// Calls only async-signal-safe functions, since the signal may interrupt other code anywhere, even
// inside an allocation.
extern "C" void RemoveAndEnd(int signal) {
  if (pending_path[0] != '\0') unlink(pending_path);
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(signal, &default_action, nullptr);
  // Held while its handler runs, the signal arrives again once the handler
  // returns, and then ends the process as it would have.
  raise(signal);
}

sigset_t DeadlySet() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : kDeadlySignals) sigaddset(&set, signal);
  return set;
}

}  // namespace

DeadlySignalsHeld::DeadlySignalsHeld() {
  const sigset_t held = DeadlySet();
  sigprocmask(SIG_BLOCK, &held, &previous_);
}

DeadlySignalsHeld::~DeadlySignalsHeld() {
  // Restores the saved mask instead of unblocking the set, so a signal the caller had already
  // blocked stays blocked.
  sigprocmask(SIG_SETMASK, &previous_, nullptr);
}

void RemoveOnDeadlySignal(const std::string& path) {
  // A path of exactly PATH_MAX bytes still fits with its terminating null; a longer one is not
  // noted.
  if (path.size() > PATH_MAX) return;
  DeadlySignalsHeld held;
  std::memcpy(pending_path, path.c_str(), path.size() + 1);
  for (std::size_t i = 0; i < kDeadlySignals.size(); ++i) {
    struct sigaction current {};
    sigaction(kDeadlySignals[i], nullptr, &current);
    // A signal that is ignored, as under nohup, or has its own handler is left alone: replacing it
    // would end a process set to survive it.
    replaced[i] = current.sa_handler == SIG_DFL && (current.sa_flags & SA_SIGINFO) == 0;
    if (!replaced[i]) continue;
    previous_handling[i] = current;
    struct sigaction removal {};
    removal.sa_handler = RemoveAndEnd;
    sigemptyset(&removal.sa_mask);
    sigaction(kDeadlySignals[i], &removal, nullptr);
  }
}

void CancelRemovalOnSignal() {
  DeadlySignalsHeld held;
  pending_path[0] = '\0';
  for (std::size_t i = 0; i < kDeadlySignals.size(); ++i) {
    if (replaced[i]) sigaction(kDeadlySignals[i], &previous_handling[i], nullptr);
    replaced[i] = false;
  }
}

}  // namespace tarvila::platform

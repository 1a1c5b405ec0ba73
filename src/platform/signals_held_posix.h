// Signals kept waiting for a stretch of code that one of them must not cut
// into, such as a file made together with the note that removes it, or the
// check of a handler's note just before a wait.
#pragma once

#include <signal.h>

#include <initializer_list>

namespace tarvila::platform {

// Holds `signals` back while it exists; then the mask is what it was before,
// and a signal that came meanwhile is taken.
class SignalsHeld {
 public:
  explicit SignalsHeld(const sigset_t& signals) { sigprocmask(SIG_BLOCK, &signals, &previous_); }
  explicit SignalsHeld(std::initializer_list<int> signals) : SignalsHeld(SetOf(signals)) {}
  ~SignalsHeld() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

  // The mask before: for a wait that is to let the held signals through.
  const sigset_t* previous() const { return &previous_; }

 private:
  static sigset_t SetOf(std::initializer_list<int> signals) {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : signals) sigaddset(&set, signal);
    return set;
  }

  sigset_t previous_;
};

}  // namespace tarvila::platform

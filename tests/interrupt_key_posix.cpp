#include <signal.h>

#include "interrupt_key.h"
#include "platform/interruptible_waits_posix.h"

namespace tarvila::test {

// The line editor's handler, as for as long as a terminal session runs.
struct InterruptKey::Taking {
  struct sigaction previous {};
};

InterruptKey::InterruptKey() : taking_(std::make_unique<Taking>()) {
  struct sigaction action {};
  action.sa_handler = platform::NoteInterrupt;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, &taking_->previous);
  platform::interrupt_requested = 0;
}

InterruptKey::~InterruptKey() {
  sigaction(SIGINT, &taking_->previous, nullptr);
  platform::interrupt_requested = 0;
}

void InterruptKey::Press() {
  platform::interrupt_requested = 1;
}

}  // namespace tarvila::test

#include <windows.h>

#include "interrupt_key.h"
#include "platform/console_control_windows.h"

namespace tarvila::test {

// The console reader's handler, as for as long as a session at a console runs.
struct InterruptKey::Taking {
  platform::ConsoleInterrupts interrupts;
};

InterruptKey::InterruptKey() : taking_(std::make_unique<Taking>()) {
  taking_->interrupts.Take();
}

InterruptKey::~InterruptKey() {
  taking_->interrupts.Take();
}

void InterruptKey::Press() {
  platform::NoteConsoleInterrupt(CTRL_C_EVENT);
}

}  // namespace tarvila::test

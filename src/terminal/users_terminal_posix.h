// The terminal the user types at, beside a standard output that goes
// elsewhere (`tarvila | tee log`, `tarvila > log`): reached through /dev/tty,
// the process's controlling terminal, as interactive programs reach it to
// ask for a password.
#pragma once

#include "platform/unique_fd_posix.h"

namespace tarvila::terminal {

// A descriptor of the controlling terminal, open for reading and writing,
// where that is the terminal `fd` reads; none where there is none, it cannot
// be opened, or `fd` is another terminal.
platform::UniqueFd OpenTerminalOf(int fd);

// Waits at most `milliseconds` until the reader of the pipe `fd` has taken
// everything written to it, and a moment more, so that what the reader shows
// of it on the terminal (tee) is there before the terminal is drawn on; a
// reader kept from running longer than that shows it late. Returns at once
// where `fd` is no pipe.
void AwaitReaderOf(int fd, int milliseconds);

}  // namespace tarvila::terminal

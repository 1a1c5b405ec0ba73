/*
 * Picks the descriptor the line editor draws on, standard output first, else the input's own
 * terminal opened anew.
 */
#include <fcntl.h>
#include <unistd.h>

#include "platform/streams_posix.h"
#include "terminal/line_editing.h"
#include "terminal/line_editor.h"
#include "terminal/users_terminal_posix.h"

namespace tarvila::terminal {

void OpenLineEditing(platform::StandardStreams& streams, const std::string& console_encoding) {
  if (isatty(STDIN_FILENO) != 1) return;
  if (isatty(STDOUT_FILENO) == 1) {
    streams.line_editor = OpenLineEditor(console_encoding, STDOUT_FILENO);
    return;
  }
  platform::UniqueFd terminal = OpenTerminalOf(STDIN_FILENO);
  if (!terminal) return;
  // Sink and editor each close their descriptor, so the editor gets a duplicate, taken before the
  // move empties `terminal`.
  const int screen = fcntl(terminal.get(), F_DUPFD_CLOEXEC, 0);
  streams.users_terminal = platform::OwnedDescriptorSink(std::move(terminal));
  // Without a duplicate only editing is lost; `users_terminal` stays set.
  if (screen < 0) return;
  streams.line_editor = OpenLineEditor(console_encoding, screen);
}

}  // namespace tarvila::terminal

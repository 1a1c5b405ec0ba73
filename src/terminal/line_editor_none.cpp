/*
 * Provides no line editor: opening one yields null.
 */
#include <unistd.h>

#include "terminal/line_editor.h"

namespace tarvila::terminal {

std::unique_ptr<platform::LineEditor> OpenLineEditor(const std::string&, int screen) {
  // The descriptor is this function's to close, unless it is standard output.
  if (screen != STDOUT_FILENO) close(screen);
  return nullptr;
}

}  // namespace tarvila::terminal

/*
 * Provides no line editor, yet still closes a `screen` other than standard output.
 */
#include <unistd.h>

#include "platform/line_editor.h"

namespace tarvila::platform {

std::unique_ptr<ByteSource> OpenLineEditor(const std::string&, int screen) {
  if (screen != STDOUT_FILENO) close(screen);
  return nullptr;
}

}  // namespace tarvila::platform

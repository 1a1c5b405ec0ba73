/*
 * Answers every request for a line editor with none.
 */
#include "platform/line_editor.h"

namespace tarvila::platform {

// Always null, so check before reading.
std::unique_ptr<ByteSource> OpenLineEditor(const std::string&) {
  return nullptr;
}

}  // namespace tarvila::platform

#include "terminal/line_editing.h"

namespace tarvila::terminal {

// A Windows console edits the line itself, with its own keys and history, and
// the console streams already reach the user beside a redirected output.
void OpenLineEditing(platform::StandardStreams&, const std::string&) {}

}  // namespace tarvila::terminal

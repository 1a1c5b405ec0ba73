// Where the user types at a terminal, lines are read through the line editor
// rather than as they come: the program's entry decides, once its standard
// streams are open.
#pragma once

#include <string>

#include "platform/streams.h"

namespace tarvila::terminal {

// Opens `streams.line_editor` where the input is a terminal the editor can
// draw on: the output, where that is the terminal, or else the user's
// terminal beside it, which then also becomes `streams.users_terminal`, for
// what the program says to the user alone. Pipes, files, a terminal that
// cannot be reached and a build or a system without an editor get none, and
// their input is read as it comes.
void OpenLineEditing(platform::StandardStreams& streams, const std::string& console_encoding);

}  // namespace tarvila::terminal

// Line editing on a terminal: the cursor keys, Home and End, a history of
// earlier command lines and completion of command words, where the build
// offers it.
#pragma once

#include <memory>
#include <string>

#include "platform/line_editor.h"

namespace tarvila::terminal {

// A line editor of standard input, a terminal, that draws on `screen`:
// standard output where that is the terminal; else a descriptor of the
// user's terminal beside an output that goes elsewhere, which the editor
// owns from then on, also where it gives nothing. Every line it hands out
// ends with a line feed. Empty where the build has no line editor or no
// locale can decode `console_encoding` for it: the plain reader serves then.
std::unique_ptr<platform::LineEditor> OpenLineEditor(const std::string& console_encoding,
                                                     int screen);

}  // namespace tarvila::terminal

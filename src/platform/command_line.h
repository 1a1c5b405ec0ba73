// The words the process was started with, as text in which every file name
// is kept as given, so that the file named is the file opened.
#pragma once

#include <string>
#include <vector>

#include "platform/system.h"

namespace tarvila::platform {

// The arguments after the program's name. Where the system gives them as
// bytes (POSIX), each is decoded from `facts.argument_encoding` by
// TextCodec::DecodeName: bytes that make no character there are kept. Where
// it gives them in UTF-16 (Windows), they are the command line's own words,
// split by the system's rules; `argv`, which the C runtime has made in the
// ANSI code page with letters outside it already replaced, is not used.
std::vector<std::u16string> CommandLineArguments(int argc, char* argv[], const SystemFacts& facts);

}  // namespace tarvila::platform

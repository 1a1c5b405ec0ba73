// The program's entry: the banner, the command loop with its command table,
// and the top-level report of an error that no command handled.
#pragma once

#include "console/dialogue.h"
#include "platform/streams.h"

namespace tarvila {

// Runs the program on the process's standard streams; returns the exit status.
int Tarvila();

// Runs one whole session: banner, command loop, and the report line of an
// error that escapes them. Returns 0, or 1 when even the report could not be
// written to the output and went to `error_output` instead.
int RunSession(Dialogue& dialogue, platform::ByteSink& error_output);

void PrintHello(Dialogue& dialogue);
void PrintHelp(Dialogue& dialogue);
// Reads and runs commands until "exit" or the end of a file or pipe on the input.
void ReadCmd(Dialogue& dialogue);

}  // namespace tarvila

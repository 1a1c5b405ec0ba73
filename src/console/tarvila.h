// The program's entry: the banner, the command loop with its command table,
// and the top-level report of an error that no command handled.
#pragma once

#include "cities/city.h"
#include "console/dialogue.h"
#include "platform/files.h"
#include "platform/streams.h"

namespace tarvila {

// Everything the commands of one run work on.
struct Session {
  Dialogue& dialogue;
  const platform::FileSystem& files;
  Cities cities;  // starts empty; nothing is saved at the end
  char16_t decimal_separator = u'.';
};

// Runs the program on the process's standard streams; returns the exit status.
int Tarvila();

// Runs one whole session: banner, command loop, and the report line of an
// error that escapes them. Returns 0, or 1 when even the report could not be
// written to the output and went to `error_output` instead.
int RunSession(Session& session, platform::ByteSink& error_output);

void PrintHello(Dialogue& dialogue);
void PrintHelp(Dialogue& dialogue);
// Reads and runs commands until "exit" or the end of a file or pipe on the input.
void ReadCmd(Session& session);

}  // namespace tarvila

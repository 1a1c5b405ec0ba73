// The program's entry: the banner, the command loop with its command table,
// and the top-level report of an error that no command handled.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "cities/city.h"
#include "console/dialogue.h"
#include "files/files.h"
#include "platform/streams.h"

namespace tarvila {

// Everything the commands of one run work on.
struct Session {
  Dialogue& dialogue;
  const files::FileSystem& files;
  Cities cities;  // starts empty; nothing is saved at the end
  // The database file that "read" and "save" use.
  std::u16string database_path{u"City.dat"};
  char16_t decimal_separator = u'.';
  // What "~/" stands for in a file name typed at a question; empty when unknown.
  std::u16string home_folder;
  // The list's revision when it last matched City.dat, by a save or a read.
  std::uint64_t stored_revision = 0;
  // The database file as this session last read or saved it; none before.
  std::optional<files::FileStamp> stored_file;
  // The command that the user was last warned would lose unsaved changes,
  // right before this line; none after any other.
  enum class Warning { kNone, kExit, kRead } warned_of_changes = Warning::kNone;
};

// Runs the program on the process's standard streams with the command line
// it was started with (main's, which the system may read again in its own
// form); returns the exit status.
int Tarvila(int argc, char* argv[]);

// Where the report goes when the output itself has failed.
struct ErrorOutput {
  platform::ByteSink& sink;
  std::u16string_view line_end;
};

// RunSession's status when the reader of the output has gone: nobody is left
// to tell, and the program ends as the system ends such a writer.
inline constexpr int kReaderGoneStatus = 141;

// Runs one whole session: banner, command loop, and the report line of an
// error that escapes them. Returns 0; 1 when even the report could not be
// written to the output and went to `error_output` instead; or
// kReaderGoneStatus, with no report anywhere.
int RunSession(Session& session, const ErrorOutput& error_output);

void PrintHello(Dialogue& dialogue);
void PrintHelp(Dialogue& dialogue);
// Reads and runs commands until "exit" or the end of a file or pipe on the input.
void ReadCmd(Session& session);

}  // namespace tarvila

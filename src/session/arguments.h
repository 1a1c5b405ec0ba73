// The command line. The program is driven by commands at its prompt, so
// besides the options every tool answers (help and version) it knows only
// those that a script needs: another database file, and the CSV export and
// import, which run instead of a session. A lone argument that is no option
// names the database file, as --file does: a file dropped onto the program,
// or `tarvila cities.dat`, opens a session on that file. Anything else is
// named on standard error as unused, and the program goes on as without it,
// so that a mistyped option still gets the user to the prompt.
//
// An option's value follows it as the next argument or after "=":
// `--file PATH`, `--file=PATH`. The arguments are the text that
// platform::CommandLineArguments gives: file names in them are kept as given.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system.h"

namespace tarvila {

enum class Request { kSession, kHelp, kVersion, kExportCsv, kImportCsv, kUsageError };

// Options that cannot be obeyed together, or one without its value.
enum class UsageError {
  kNone,
  kMissingValue,
  kReplaceWithoutImport,
  kSpreadsheetWithoutExport,
  kExportAndImport,
  kSecondDatabaseFile
};

struct ArgumentReading {
  Request request = Request::kSession;
  // The database file's path as given; empty for City.dat in the current folder.
  std::u16string_view database_path;
  // The CSV file of the export or the import; "-" for a standard stream.
  std::u16string_view csv_path;
  bool replace = false;      // the import replaces the database's cities
  bool spreadsheet = false;  // the export is in the spreadsheet style
  // With kUsageError: what is wrong, and the option (or the second database
  // file) concerned.
  UsageError usage_error = UsageError::kNone;
  std::u16string_view usage_option;
  // The arguments that nothing uses, in their order.
  std::vector<std::u16string_view> unused;
};

// What the arguments, without the program's name, ask for: the first help or
// version option decides; else the other options. "--" ends the options:
// every argument after it is a lone argument. The database file is named
// once, by --file or by a lone argument; "" and "-" (a standard stream,
// which no database file can be) are never taken for it.
ArgumentReading ReadArguments(std::span<const std::u16string> arguments,
                              const platform::CommandLineConventions& conventions);

// The texts answering a request, every line ended with `line_end`.
std::u16string UsageText(std::u16string_view line_end,
                         const platform::CommandLineConventions& conventions);
std::u16string VersionText(std::u16string_view line_end);
// What the program says, on standard error, of one unused argument. Bytes
// of it that are no character show as U+FFFD.
std::u16string UnusedArgumentText(std::u16string_view argument);
// What it says of a usage error, as one line, the option shown as above.
std::u16string UsageErrorText(UsageError error, std::u16string_view option);

// The exit status of a usage error.
inline constexpr int kUsageErrorStatus = 2;

}  // namespace tarvila

// The command line. The program is driven by commands at its prompt, so
// besides the options every tool answers (help and version) it knows only
// those that a script needs: another database file, and the CSV export and
// import, which run instead of a session. Anything else is named on standard
// error as unused, and the program goes on as without it: a file dropped
// onto the program, or a mistyped option, still gets the user to the prompt,
// and nobody believes `tarvila City.dat` opened a file.
//
// An option's value follows it as the next argument or after "=":
// `--file PATH`, `--file=PATH`.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system.h"

namespace tarvila {

enum class Request { kSession, kHelp, kVersion, kExportCsv, kImportCsv, kUsageError };

// Options that cannot be obeyed together, or one without its value.
enum class UsageError { kNone, kMissingValue, kReplaceWithoutImport, kSpreadsheetWithoutExport,
                        kExportAndImport };

struct ArgumentReading {
  Request request = Request::kSession;
  // The database file's path as given; empty for City.dat in the current folder.
  std::string_view database_path;
  // The CSV file of the export or the import; "-" for a standard stream.
  std::string_view csv_path;
  bool replace = false;      // the import replaces the database's cities
  bool spreadsheet = false;  // the export is in the spreadsheet style
  // With kUsageError: what is wrong, and the option concerned.
  UsageError usage_error = UsageError::kNone;
  std::string_view usage_option;
  // The arguments that nothing uses, in their order.
  std::vector<std::string_view> unused;
};

// What the arguments, without the program's name, ask for: the first help or
// version option decides; else the other options; "--" ends the options.
ArgumentReading ReadArguments(std::span<const std::string_view> arguments,
                              const platform::CommandLineConventions& conventions);

// The texts answering a request, every line ended with `line_end`.
std::u16string UsageText(std::u16string_view line_end,
                         const platform::CommandLineConventions& conventions);
std::u16string VersionText(std::u16string_view line_end);
// What the program says, on standard error, of one unused argument.
std::u16string UnusedArgumentText(std::u16string_view argument);
// What it says of a usage error, as one line.
std::u16string UsageErrorText(UsageError error, std::u16string_view option);

// The exit status of a usage error.
inline constexpr int kUsageErrorStatus = 2;

}  // namespace tarvila

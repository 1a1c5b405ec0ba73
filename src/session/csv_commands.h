// The CSV export and import that the command line asks for: each runs
// instead of a session, says why it failed on standard error, and gives
// the exit status: 0 done, 1 failed.
#pragma once

#include <string>
#include <string_view>

#include "console/diagnostics.h"
#include "files/files.h"
#include "platform/streams.h"
#include "storage/csv_format.h"

namespace tarvila {

// The CSV path that means a standard stream.
inline constexpr std::u16string_view kStandardStreamPath = u"-";

struct CsvRun {
  const Diagnostics& diagnostics;
  const files::FileSystem& files;
  std::u16string database_path;
  std::u16string csv_path;
  const NameConversion& names;
  // The user's decimal separator, for the numbers of a spreadsheet's file.
  char16_t decimal_separator = u'.';
};

// Writes the cities of the database file as CSV to the file, or to `output`
// for "-".
int ExportCsv(const CsvRun& run, const CsvStyle& style, platform::ByteSink& output);

// Reads cities from the CSV file, or from `input` for "-", and saves them
// after the database file's cities (an absent file holding none), or instead
// of them with `replace`. All or nothing: when a row is refused, or the CSV
// cannot be read, the database file keeps every byte.
int ImportCsv(const CsvRun& run, bool replace, platform::ByteSource& input);

}  // namespace tarvila

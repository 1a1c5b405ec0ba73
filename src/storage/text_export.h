// The "export" command: the list as a plain-text report for people to read,
// which the program never reads back.
#pragma once

#include <string_view>

#include "cities/city.h"
#include "console/dialogue.h"
#include "files/files.h"
#include "storage/database_file.h"

namespace tarvila {

// A name longer than this many characters is refused before anything is opened.
inline constexpr std::size_t kMaxExportNameLength = 259;

// The report holds, for each city, first to last, the five lines of its
// name, phone code, year, population and area. Nothing else: no title,
// numbering, density or empty lines, so an empty list gives no text at all.

// Writes the report, in the 8-bit encoding `ansi_encoding`, to the file at
// `path`, created or emptied; raises EInOutError when it is not written whole,
// or when the file is the database file at `database_path`, which then stays
// whole.
void ExportToFile(const files::FileSystem& files, std::u16string_view path,
                  std::string_view ansi_encoding, const Cities& cities, char16_t decimal_separator,
                  std::u16string_view database_path = kDatabaseFileName);

// "export": asks for a file name and writes the report to that file, or to
// the console when the name is empty. A name that begins with "~/" is in
// `home_folder` (see platform/home_folder.h), and refused where that is
// empty. A report on the console that the user stops gets no closing line.
void ExportCities(Dialogue& dialogue, const files::FileSystem& files, const Cities& cities,
                  char16_t decimal_separator, std::u16string_view database_path = kDatabaseFileName,
                  std::u16string_view home_folder = {});

}  // namespace tarvila

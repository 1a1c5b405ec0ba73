// Writing cities as CSV, in the layout csv_format.h describes.
#pragma once

#include <string_view>

#include "cities/city.h"
#include "files/files.h"
#include "platform/streams.h"
#include "storage/csv_format.h"

namespace tarvila {

// Writes the header and one row a city to `sink`; raises EInOutError when a
// write fails, with the system's code.
void WriteCsvCities(platform::ByteSink& sink, const Cities& cities, const CsvStyle& style,
                    const NameConversion& names);

// Writes the CSV to the file at `path` as the database file is saved
// (ReplaceFileContent), so that a failure leaves the old file whole; what
// can take no save, such as a pipe or a device, is written to as it is.
// Raises EInOutError when it is not written whole, or when the file is the
// database file at `database_path`, which then stays whole.
void ExportCsvToFile(const files::FileSystem& files, std::u16string_view path,
                     std::u16string_view database_path, const Cities& cities, const CsvStyle& style,
                     const NameConversion& names);

}  // namespace tarvila

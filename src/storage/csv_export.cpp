#include "storage/csv_export.h"

#include <string>

#include "console/errors.h"
#include "storage/database_file.h"
#include "storage/file_failures.h"

namespace tarvila {

namespace {

// Rows are collected up to this much before each write: large enough that
// the system calls cost nothing beside the formatting.
constexpr std::size_t kBlockSize = 256 * 1024;

void Write(platform::ByteSink& sink, const std::string& bytes) {
  CheckFileOperation(sink.Write(bytes.data(), bytes.size()));
}

}  // namespace

void WriteCsvCities(platform::ByteSink& sink, const Cities& cities, const CsvStyle& style,
                    const NameConversion& names) {
  std::string block;
  block.reserve(kBlockSize + 1024);
  if (style.byte_order_mark) block += csv::kByteOrderMark;
  block += CsvHeader(style);
  for (const TCity& city : cities.All()) {
    AppendCsvRow(block, city, style, names);
    if (block.size() >= kBlockSize) {
      Write(sink, block);
      block.clear();
    }
  }
  Write(sink, block);
}

void ExportCsvToFile(const platform::FileSystem& files, std::u16string_view path,
                     std::u16string_view database_path, const Cities& cities,
                     const CsvStyle& style, const NameConversion& names) {
  const auto [file, error] = files.OpenForWriting(path);
  CheckFileOperation(error);
  RefuseWritingOverTheDatabase(files, database_path, *file);
  // Emptied only once opened, so that a refused file keeps its content.
  CheckFileOperation(file->Truncate(0));
  WriteCsvCities(*file, cities, style, names);
  CheckFileOperation(file->Close());
}

}  // namespace tarvila

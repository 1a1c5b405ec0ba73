#include "storage/csv_export.h"

#include <string>

#include "console/errors.h"
#include "storage/database_file.h"
#include "storage/file_failures.h"
#include "storage/file_replacement.h"

namespace tarvila {

namespace {

// Rows are collected up to this much before each write: large enough that
// the system calls cost nothing beside the formatting.
constexpr std::size_t kBlockSize = 256 * 1024;

void Write(platform::ByteSink& sink, const std::string& bytes) {
  CheckFileOperation(sink.Write(bytes.data(), bytes.size()));
}

// Counts what would be written: the size of a CSV, found without keeping it.
class CountingSink final : public platform::ByteSink {
 public:
  int Write(const char*, std::size_t size) override {
    count_ += size;
    return 0;
  }
  bool IsTerminal() const override { return false; }
  std::uint64_t Count() const { return count_; }

 private:
  std::uint64_t count_ = 0;
};

bool IsTheDatabase(const platform::FileSystem& files, std::u16string_view path,
                   std::u16string_view database_path) {
  platform::FileIdentity database;
  platform::FileIdentity target;
  return files.Identify(database_path, database) == 0 && files.Identify(path, target) == 0 &&
         target == database;
}

// The old way, for a target that takes no save: emptied, then written.
void WriteOver(const platform::FileSystem& files, std::u16string_view path,
               std::u16string_view database_path, const Cities& cities, const CsvStyle& style,
               const NameConversion& names) {
  const auto [file, error] = files.OpenForWriting(path);
  CheckFileOperation(error);
  RefuseWritingOverTheDatabase(files, database_path, *file);
  // Emptied only once opened, so that a refused file keeps its content.
  CheckFileOperation(file->Truncate(0));
  WriteCsvCities(*file, cities, style, names);
  CheckFileOperation(file->Close());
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
  if (IsTheDatabase(files, path, database_path)) {
    throw EInOutError(inout_code::kAccessDenied, u"это файл базы данных");
  }
  // A save's place is asked for first, so that a target that can take no
  // save (a pipe, a device) is written as before, and only then.
  if (files.FindSavePlace(path).error != 0) {
    WriteOver(files, path, database_path, cities, style, names);
    return;
  }
  // Formatted twice, once to count its bytes, rather than kept whole: the
  // save needs the size first, and a list's CSV may be large.
  CountingSink counter;
  WriteCsvCities(counter, cities, style, names);
  ReplaceFileContent(files, path, counter.Count(),
                     [&](platform::ByteSink& sink) { WriteCsvCities(sink, cities, style, names); });
}

}  // namespace tarvila

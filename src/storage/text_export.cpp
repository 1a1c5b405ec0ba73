#include "storage/text_export.h"

#include <exception>
#include <string>

#include "cities/showing.h"
#include "console/errors.h"
#include "storage/database_file.h"
#include "storage/file_failures.h"

namespace tarvila {

namespace {

// A report file is written through a dialogue of its own that never reads.
class NoInput final : public platform::ByteSource {
 public:
  ReadResult Read(char*, std::size_t) override { return {}; }
  bool IsTerminal() const override { return false; }
};

// The length counts UTF-16 units, as the system that set the limit does.
void CheckNameLength(std::u16string_view name) {
  if (name.size() > kMaxExportNameLength) {
    throw EInOutError(inout_code::kPathNotFound, u"имя файла длиннее 259 знаков");
  }
}

// A name too long to be used is named by its start: it may be a whole
// pasted document.
std::u16string ShownInDiagnostic(std::u16string_view name) {
  if (name.size() <= kMaxExportNameLength) return std::u16string(name);
  return std::u16string(name.substr(0, kMaxExportNameLength)) + u"...";
}

}  // namespace

bool WriteReport(Dialogue& report, const Cities& cities, char16_t decimal_separator) {
  CityWriter writer(report, decimal_separator);
  for (const TCity& city : cities.All()) {
    if (report.StopRequested()) return false;
    writer.WriteFacts(city);
  }
  return true;
}

void ExportToFile(const platform::FileSystem& files, std::u16string_view path,
                  std::string_view ansi_encoding, const Cities& cities,
                  char16_t decimal_separator, std::u16string_view database_path) {
  CheckNameLength(path);
  const auto [file, error] = files.OpenForWriting(path);
  CheckFileOperation(error);
  RefuseWritingOverTheDatabase(files, database_path, *file);
  // Emptied only once opened, so that a refused file keeps its text.
  CheckFileOperation(file->Truncate(0));
  NoInput no_input;
  // Names are already in the file's encoding and pass through unchanged.
  Dialogue report(no_input, *file, {ansi_encoding, ansi_encoding, ansi_encoding});
  WriteReport(report, cities, decimal_separator);
  report.FlushOutput();
  CheckFileOperation(file->Close());
}

void ExportCities(Dialogue& dialogue, const platform::FileSystem& files, const Cities& cities,
                  char16_t decimal_separator, std::u16string_view database_path) {
  dialogue.WriteTextLine(u"Введите имя файла для экспорта:");
  const std::u16string name = dialogue.ReadFileNameLine();
  try {
    if (name.empty()) {
      // On the console the report is text like any other, in its encoding.
      // A report the user stopped is no export.
      if (!WriteReport(dialogue, cities, decimal_separator)) return;
    } else {
      ExportToFile(files, name, dialogue.AnsiEncoding(), cities, decimal_separator,
                   database_path);
    }
  } catch (const std::exception& failure) {
    // Any failure at all is answered with the one line; why is said on
    // standard error only.
    dialogue.WriteTextLine(kWriteFailed);
    dialogue.WriteDiagnostic(ShownInDiagnostic(name), FailureReason(failure));
    return;
  }
  dialogue.WriteTextLine(u"База данных экспортирована в файл ", TypedText{name});
}

}  // namespace tarvila

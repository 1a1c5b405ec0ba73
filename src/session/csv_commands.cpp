#include "session/csv_commands.h"

#include <exception>
#include <memory>

#include "console/errors.h"
#include "console/message_text.h"
#include "platform/system.h"
#include "storage/csv_export.h"
#include "storage/csv_import.h"
#include "storage/database_file.h"
#include "storage/database_guard.h"
#include "storage/file_failures.h"

namespace tarvila {

namespace {

constexpr int kFailedStatus = 1;

FileNotes DatabaseNotes(const CsvRun& run) {
  return [&run](std::u16string_view note) { run.diagnostics.Write(run.database_path, note); };
}

// Says why, and gives the status of a failed run. A std::bad_alloc caught as
// any other failure is told as EOutOfMemory is (FailureReason).
int Failed(const CsvRun& run, std::u16string_view subject, const std::exception& failure) {
  run.diagnostics.Write(subject, FailureReason(failure));
  return kFailedStatus;
}

// Each refused row is named as compilers name a line: FILE:LINE: reason.
class RowDiagnostics final : public CsvListener {
 public:
  explicit RowDiagnostics(const CsvRun& run) : run_(run) {}

  void Refused(std::uint64_t line, std::u16string_view reason) override {
    run_.diagnostics.Write(Where(line), reason);
  }

  // A few names and the count of the rest keep the line short, however wide
  // the header.
  void IgnoredColumns(const std::vector<std::u16string>& first_names, std::size_t count) override {
    std::u16string list;
    for (const std::u16string& name : first_names) {
      list += (list.empty() ? u"\"" : u", \"") + name + u"\"";
    }
    if (count > first_names.size()) list += u" и ещё " + DecimalText(count - first_names.size());
    run_.diagnostics.Write(Where(1), u"столбцы не используются: " + list);
  }

 private:
  std::u16string Where(std::uint64_t line) const {
    return run_.csv_path + u":" + DecimalText(line);
  }

  const CsvRun& run_;
};

}  // namespace

int ExportCsv(const CsvRun& run, const CsvStyle& style, platform::ByteSink& output) {
  Cities cities;
  try {
    cities = LoadCitiesToRead(run.files, run.database_path, DatabaseNotes(run));
  } catch (const std::exception& failure) {
    return Failed(run, run.database_path, failure);
  }
  try {
    if (run.csv_path == kStandardStreamPath) {
      WriteCsvCities(output, cities, style, run.names);
    } else {
      ExportCsvToFile(run.files, run.csv_path, run.database_path, cities, style, run.names);
    }
  } catch (const EInOutError& failure) {
    // A reader that went away wants nothing more.
    if (platform::IsClosedPipeError(failure.SystemCode())) platform::EndAsClosedPipeWriter();
    return Failed(run, run.csv_path, failure);
  } catch (const std::exception& failure) {
    return Failed(run, run.csv_path, failure);
  }
  return 0;
}

int ImportCsv(const CsvRun& run, bool replace, platform::ByteSource& input) {
  // The CSV is opened first: a mistyped name fails before a large database is read.
  std::unique_ptr<files::File> file;
  if (run.csv_path != kStandardStreamPath) {
    auto [opened, error] = run.files.OpenForReading(run.csv_path);
    if (error != 0) return Failed(run, run.csv_path, EInOutError::FromSystemError(error));
    file = std::move(opened);
    // Replaced by its own cities, the CSV would be lost.
    try {
      RefuseWritingOverTheDatabase(run.files, run.database_path, *file);
    } catch (const std::exception& failure) {
      return Failed(run, run.csv_path, failure);
    }
  }
  // The rows are read before the database is held, so that a slow source
  // keeps no other save waiting.
  // Encoded as they are read, the cities are saved as they are.
  EncodedCities cities;
  RowDiagnostics diagnostics(run);
  std::uint64_t refused = 0;
  try {
    refused = ReadCsvCities(file ? *file : input, run.names, cities, diagnostics,
                            {.decimal_separator = run.decimal_separator});
    if (file) CheckFileOperation(file->Close());
  } catch (const std::exception& failure) {
    return Failed(run, run.csv_path, failure);
  }
  if (refused != 0) {
    run.diagnostics.Write(run.csv_path, u"строк с ошибками: " + DecimalText(refused) +
                                            u"; файл базы данных не изменён");
    return kFailedStatus;
  }
  try {
    if (replace) {
      SaveCities(run.files, run.database_path, cities, DatabaseNotes(run));
    } else {
      AppendCities(run.files, run.database_path, cities, DatabaseNotes(run));
    }
  } catch (const std::exception& failure) {
    return Failed(run, run.database_path, failure);
  }
  return 0;
}

}  // namespace tarvila

#include "storage/text_export.h"

#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "cities/city_writer.h"
#include "console/errors.h"
#include "platform/encoding.h"
#include "platform/home_folder.h"
#include "storage/database_guard.h"
#include "storage/file_failures.h"

namespace tarvila {

namespace {

// The length counts UTF-16 units, as the system that set the limit does.
void CheckNameLength(std::u16string_view name) {
  if (name.size() > kMaxExportNameLength) {
    throw EInOutError(inout_code::kPathNotFound, u"имя файла длиннее 259 знаков");
  }
}

// A name too long to be used is named by its start: it may be a whole
// pasted document.
std::u16string ShownInDiagnostic(std::u16string_view name) {
  if (name.size() <= kMaxExportNameLength) return platform::ShownName(name);
  return platform::ShownName(name.substr(0, kMaxExportNameLength)) + u"...";
}

// The file that a typed name names.
std::u16string PathOf(std::u16string_view name, std::u16string_view home_folder) {
  std::optional<std::u16string> path = platform::InHomeFolder(name, home_folder);
  if (!path) throw EInOutError(inout_code::kPathNotFound, u"домашняя папка не задана");
  return std::move(*path);
}

// Writes the report; false when `stop_requested` stopped it at the end of a
// city (Ctrl+C on the terminal).
template <typename StopRequested>
bool WriteReport(TextWriter& report, const Cities& cities, char16_t decimal_separator,
                 StopRequested stop_requested) {
  CityWriter writer(report, decimal_separator);
  for (const TCity& city : cities.All()) {
    if (stop_requested()) return false;
    writer.WriteFacts(city);
  }
  return true;
}

}  // namespace

void ExportToFile(const files::FileSystem& files, std::u16string_view path,
                  std::string_view ansi_encoding, const Cities& cities, char16_t decimal_separator,
                  std::u16string_view database_path) {
  CheckNameLength(path);
  WriteOverFile(files, path, database_path, [&](platform::ByteSink& file) {
    // Names are already in the file's encoding and pass through unchanged.
    TextWriter report(file, ansi_encoding, ansi_encoding);
    WriteReport(report, cities, decimal_separator, [] { return false; });
    report.Flush();
  });
}

void ExportCities(Dialogue& dialogue, const files::FileSystem& files, const Cities& cities,
                  char16_t decimal_separator, std::u16string_view database_path,
                  std::u16string_view home_folder) {
  dialogue.WriteTextLine(u"Введите имя файла для экспорта:");
  const std::u16string name = dialogue.ReadFileNameLine();
  // What the system is asked to open, and what it is named by when it fails.
  std::u16string path = name;
  try {
    if (name.empty()) {
      // On the console the report is text like any other, in its encoding.
      // A report the user stopped is no export.
      const auto stop_requested = [&dialogue] { return dialogue.StopRequested(); };
      Dialogue::Listing listing(dialogue);
      const bool whole = WriteReport(dialogue.Writer(), cities, decimal_separator, stop_requested);
      listing.End();
      if (!whole) return;
    } else {
      path = PathOf(name, home_folder);
      ExportToFile(files, path, dialogue.Ansi().Name(), cities, decimal_separator, database_path);
    }
  } catch (const std::exception& failure) {
    // Any failure at all is answered with the one line; why is said on
    // standard error only.
    dialogue.WriteTextLine(kWriteFailed);
    dialogue.WriteDiagnostic(ShownInDiagnostic(path), FailureReason(failure));
    return;
  }
  dialogue.WriteTextLine(u"База данных экспортирована в файл ",
                         TypedText{platform::ShownName(name)});
}

}  // namespace tarvila

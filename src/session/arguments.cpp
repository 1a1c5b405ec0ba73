#include "session/arguments.h"

#include <algorithm>
#include <array>

#include "console/message_text.h"

namespace tarvila {

namespace {

// The program speaks Russian at its prompt whatever the locale, so its usage
// does too: whoever can use the program reads it. Every character is one
// that KOI8-R, Windows-1251 and code page 866 have, so no console shows it
// with "?".
constexpr std::array<std::u16string_view, 9> kAboutLines = {
    u"Использование: tarvila [--file ФАЙЛ] [-h | --help | -V | --version]",
    u"               tarvila [--file ФАЙЛ] --export-csv CSV [--spreadsheet]",
    u"               tarvila [--file ФАЙЛ] --import-csv CSV [--replace]",
    u"",
    u"Тарвила - консольная база данных городов: название, телефонный код,",
    u"год основания, население и площадь каждого города.",
    u"Программа выводит приглашение > и выполняет команды, по одной в строке:",
    u"help - список команд, exit - выход.",
    u"",
};

constexpr std::array<std::u16string_view, 4> kHistoryLines = {
    u"История команд, введённых на терминале, хранится в файле $TARVILA_HISTORY",
    u"(пустое значение - без файла истории), иначе в $XDG_STATE_HOME/tarvila/history,",
    u"иначе в ~/.local/state/tarvila/history.",
    u"",
};

constexpr std::array<std::u16string_view, 18> kOptionLines = {
    u"  --file ФАЙЛ        файл базы данных вместо City.dat в текущей папке;",
    u"                     его читают и пишут команды read и save",
    u"  --export-csv CSV   записать города из файла базы данных в CSV",
    u"                     (- : стандартный вывод) и выйти",
    u"  --spreadsheet      с --export-csv: CSV для электронной таблицы:",
    u"                     ; между полями, десятичная запятая, метка BOM",
    u"  --import-csv CSV   добавить города из CSV (- : стандартный ввод)",
    u"                     после городов файла базы данных, сохранить и выйти;",
    u"                     при ошибке в любой строке файл не меняется",
    u"  --replace          с --import-csv: города из CSV заменяют прежние",
    u"  -h, --help         показать эту справку и выйти",
    u"  -V, --version      показать версию и выйти",
    u"",
    u"Столбцы CSV: name,phone_code,year,population,area (в любом порядке).",
    u"Код выхода: 0 - успех, 1 - ошибка (причина - в стандартном потоке",
    u"ошибок), 2 - неверные аргументы.",
    u"",
    u"Подробнее: man tarvila",
};

constexpr std::array<std::string_view, 2> kHelpOptions = {"-h", "--help"};
constexpr std::array<std::string_view, 2> kVersionOptions = {"-V", "--version"};
// Windows tools answer "/?" with their usage.
constexpr std::string_view kSlashHelp = "/?";
constexpr std::string_view kEndOfOptions = "--";
constexpr std::string_view kFileOption = "--file";
constexpr std::string_view kExportOption = "--export-csv";
constexpr std::string_view kImportOption = "--import-csv";
constexpr std::string_view kReplaceOption = "--replace";
constexpr std::string_view kSpreadsheetOption = "--spreadsheet";

void AddLines(std::u16string& text, std::span<const std::u16string_view> lines,
              std::u16string_view line_end) {
  for (const std::u16string_view line : lines) {
    text += line;
    text += line_end;
  }
}

bool IsOneOf(std::string_view argument, std::span<const std::string_view> options) {
  return std::ranges::find(options, argument) != options.end();
}

// The options that take a value, in the reading where each value goes.
std::string_view* ValueOf(std::string_view option, ArgumentReading& reading) {
  if (option == kFileOption) return &reading.database_path;
  if (option == kExportOption || option == kImportOption) return &reading.csv_path;
  return nullptr;
}

ArgumentReading UsageErrorReading(UsageError error, std::string_view option) {
  ArgumentReading reading;
  reading.request = Request::kUsageError;
  reading.usage_error = error;
  reading.usage_option = option;
  return reading;
}

// The request the options make together, once all are read.
ArgumentReading Checked(ArgumentReading reading, bool exports, bool imports) {
  if (exports && imports) return UsageErrorReading(UsageError::kExportAndImport, kImportOption);
  if (reading.replace && !imports) {
    return UsageErrorReading(UsageError::kReplaceWithoutImport, kReplaceOption);
  }
  if (reading.spreadsheet && !exports) {
    return UsageErrorReading(UsageError::kSpreadsheetWithoutExport, kSpreadsheetOption);
  }
  if (exports) reading.request = Request::kExportCsv;
  if (imports) reading.request = Request::kImportCsv;
  return reading;
}

}  // namespace

ArgumentReading ReadArguments(std::span<const std::string_view> arguments,
                              const platform::CommandLineConventions& conventions) {
  ArgumentReading reading;
  bool options = true;
  bool exports = false;
  bool imports = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    if (!options) {
      reading.unused.push_back(argument);
      continue;
    }
    if (argument == kEndOfOptions) {
      options = false;
      continue;
    }
    if (IsOneOf(argument, kHelpOptions) || (conventions.slash_options && argument == kSlashHelp)) {
      return {.request = Request::kHelp};
    }
    if (IsOneOf(argument, kVersionOptions)) return {.request = Request::kVersion};
    const std::size_t equals = argument.find('=');
    const std::string_view option = argument.substr(0, equals);
    if (std::string_view* value = ValueOf(option, reading)) {
      if (equals != std::string_view::npos) {
        *value = argument.substr(equals + 1);
      } else if (i + 1 < arguments.size()) {
        *value = arguments[++i];
      } else {
        *value = {};
      }
      if (value->empty()) {
        reading.request = Request::kUsageError;
        reading.usage_error = UsageError::kMissingValue;
        reading.usage_option = option;
      }
      exports = exports || option == kExportOption;
      imports = imports || option == kImportOption;
    } else if (argument == kReplaceOption) {
      reading.replace = true;
    } else if (argument == kSpreadsheetOption) {
      reading.spreadsheet = true;
    } else {
      reading.unused.push_back(argument);
    }
  }
  if (reading.request == Request::kUsageError) {
    return UsageErrorReading(reading.usage_error, reading.usage_option);
  }
  return Checked(std::move(reading), exports, imports);
}

std::u16string UsageText(std::u16string_view line_end,
                         const platform::CommandLineConventions& conventions) {
  std::u16string text;
  AddLines(text, kAboutLines, line_end);
  if (conventions.command_history) AddLines(text, kHistoryLines, line_end);
  // The manual's line is the last, where there is a manual.
  const std::span<const std::u16string_view> options(kOptionLines);
  AddLines(text, conventions.manual_pages ? options : options.first(options.size() - 2), line_end);
  return text;
}

std::u16string VersionText(std::u16string_view line_end) {
  return u"tarvila " + AsciiText(TARVILA_VERSION) + std::u16string(line_end);
}

std::u16string UnusedArgumentText(std::u16string_view argument) {
  return u"аргумент \"" + std::u16string(argument) + u"\" не используется; справка: tarvila --help";
}

std::u16string UsageErrorText(UsageError error, std::u16string_view option) {
  std::u16string what;
  switch (error) {
    case UsageError::kMissingValue:
      what = u"у параметра " + std::u16string(option) + u" нет значения";
      break;
    case UsageError::kReplaceWithoutImport:
      what = u"--replace - только вместе с --import-csv";
      break;
    case UsageError::kSpreadsheetWithoutExport:
      what = u"--spreadsheet - только вместе с --export-csv";
      break;
    case UsageError::kExportAndImport:
      what = u"--export-csv и --import-csv - не вместе";
      break;
    case UsageError::kNone:
      break;
  }
  return what + u"; справка: tarvila --help";
}

}  // namespace tarvila

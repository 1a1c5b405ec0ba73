/*
 * Turns the command line into one ArgumentReading and builds the texts that answer it.
 * ReadArguments walks the arguments once with a Reader, which gathers paths and flags and holds
 * the first usage error; Checked then weighs the options against one another, since they may come
 * in any order. Help and version cut the walk short. The views in a reading point into the
 * caller's argument strings or into constants here, so those strings must outlive the reading.
 */
#include "session/arguments.h"

#include <algorithm>
#include <array>

#include "console/message_text.h"
#include "platform/encoding.h"

namespace tarvila {

namespace {

// The program speaks Russian at its prompt whatever the locale, so its usage
// does too: whoever can use the program reads it. Every character is one
// that KOI8-R, Windows-1251 and code page 866 have, so no console shows it
// with "?".
constexpr std::array<std::u16string_view, 9> kAboutLines = {
    u"Использование: tarvila [ФАЙЛ] [-h | --help | -V | --version]",
    u"               tarvila [ФАЙЛ] --export-csv CSV [--spreadsheet]",
    u"               tarvila [ФАЙЛ] --import-csv CSV [--replace]",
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

constexpr std::array<std::u16string_view, 5> kPagerLines = {
    u"Длинный вывод в терминале показывается постранично: через $TARVILA_PAGER,",
    u"иначе $PAGER, иначе стандартной программой просмотра; пустое значение",
    u"TARVILA_PAGER - без постраничного просмотра. Имя файла для экспорта,",
    u"которое начинается с ~/, - в домашнем каталоге.",
    u"",
};

// UsageText cuts the last two entries, the empty line and the manual's line, where there is no
// manual: the two must stay together at the end.
constexpr std::array<std::u16string_view, 19> kOptionLines = {
    u"  ФАЙЛ, --file ФАЙЛ  файл базы данных вместо City.dat в текущей папке;",
    u"                     его читают и пишут команды read и save",
    u"  --export-csv CSV   записать города из файла базы данных в CSV",
    u"                     (- : стандартный вывод) и выйти",
    u"  --spreadsheet      с --export-csv: CSV для электронной таблицы, в её",
    u"                     локали, названия не станут формулами",
    u"  --import-csv CSV   добавить города из CSV (- : стандартный ввод)",
    u"                     после городов файла базы данных, сохранить и выйти;",
    u"                     при ошибке в любой строке файл не меняется",
    u"  --replace          с --import-csv: города из CSV заменяют прежние",
    u"  -h, --help         показать эту справку и выйти",
    u"  -V, --version      показать версию и выйти",
    u"",
    u"Столбцы CSV: name,phone_code,year,population,area или Название,",
    u"Телефонный код,Год основания,Население,Площадь (в любом порядке).",
    u"Код выхода: 0 - успех, 1 - ошибка (причина - в стандартном потоке",
    u"ошибок), 2 - неверные аргументы.",
    u"",
    u"Подробнее: man tarvila",
};

constexpr std::array<std::u16string_view, 2> kHelpOptions = {u"-h", u"--help"};
constexpr std::array<std::u16string_view, 2> kVersionOptions = {u"-V", u"--version"};
// Windows tools answer "/?" with their usage.
constexpr std::u16string_view kSlashHelp = u"/?";
constexpr std::u16string_view kEndOfOptions = u"--";
constexpr std::u16string_view kStandardStream = u"-";
// The usage lines above and the messages in UsageErrorText spell the option names out again, so a
// renamed option has to be changed there too.
constexpr std::u16string_view kFileOption = u"--file";
constexpr std::u16string_view kExportOption = u"--export-csv";
constexpr std::u16string_view kImportOption = u"--import-csv";
constexpr std::u16string_view kReplaceOption = u"--replace";
constexpr std::u16string_view kSpreadsheetOption = u"--spreadsheet";

void AddLines(std::u16string& text, std::span<const std::u16string_view> lines,
              std::u16string_view line_end) {
  for (const std::u16string_view line : lines) {
    text += line;
    text += line_end;
  }
}

// Whole words only: "--help=x" is no help option and ends among the unused arguments.
bool IsOneOf(std::u16string_view argument, std::span<const std::u16string_view> options) {
  return std::ranges::find(options, argument) != options.end();
}

// Whether an argument that no option takes names the database file: a word
// beginning with "-" is an option, known or not, until "--" ends them. An
// empty word names nothing, and "-" stands for a standard stream.
bool IsDatabaseFile(std::u16string_view argument, bool options) {
  if (argument.empty() || argument == kStandardStream) return false;
  // front() needs the test for an empty argument above.
  return !options || argument.front() != u'-';
}

// Starts from a fresh reading, so the paths, flags and unused arguments gathered before the error
// are dropped.
ArgumentReading UsageErrorReading(UsageError error, std::u16string_view option) {
  ArgumentReading reading;
  reading.request = Request::kUsageError;
  reading.usage_error = error;
  reading.usage_option = option;
  return reading;
}

// The arguments read so far. The first usage error found is the one told.
class Reader {
 public:
  void SetUsageError(UsageError error, std::u16string_view option) {
    if (reading.usage_error != UsageError::kNone) return;
    reading.usage_error = error;
    reading.usage_option = option;
  }

  // Two database files cannot both be meant: neither is guessed.
  void NameDatabase(std::u16string_view path) {
    // A flag tells this, not the path: `--file= a.dat` has named a database with an empty value,
    // and the missing value, found first, stays the error told.
    if (database_named_) SetUsageError(UsageError::kSecondDatabaseFile, path);
    database_named_ = true;
    reading.database_path = path;
  }

  // An option that takes a value; false for any other argument.
  bool TakeValueOption(std::span<const std::u16string> arguments, std::size_t& i) {
    const std::u16string_view argument = arguments[i];
    const std::size_t equals = argument.find(u'=');
    // Split at the first "=", so "--file=a=b" gives the value "a=b". Without "=" the count is npos
    // and the whole argument is the option.
    const std::u16string_view option = argument.substr(0, equals);
    if (option != kFileOption && option != kExportOption && option != kImportOption) return false;
    std::u16string_view value;
    if (equals != std::u16string_view::npos) {
      value = argument.substr(equals + 1);
    } else if (i + 1 < arguments.size()) {
      // Moves the caller's index too, so the value is not read again as an argument of its own. It
      // is taken whatever it looks like: "-" can follow --export-csv, and `--file --help` names a
      // file "--help".
      value = arguments[++i];
    }
    // Covers "--file=", an option that is the last argument, and an empty argument after it.
    if (value.empty()) SetUsageError(UsageError::kMissingValue, option);
    if (option == kFileOption) {
      NameDatabase(value);
    } else {
      // Export and import share this path; Checked refuses the two together. Of a repeated option
      // the last value stays.
      reading.csv_path = value;
      exports_ = exports_ || option == kExportOption;
      imports_ = imports_ || option == kImportOption;
    }
    return true;
  }

  // The request the options make together, once all are read.
  ArgumentReading Checked() && {
    // An error met during the walk goes before the checks of combinations below.
    if (reading.usage_error != UsageError::kNone) {
      return UsageErrorReading(reading.usage_error, reading.usage_option);
    }
    // Past this line at most one of the two flags is set, so the assignments to the request below
    // cannot overwrite each other.
    if (exports_ && imports_) return UsageErrorReading(UsageError::kExportAndImport, kImportOption);
    if (reading.replace && !imports_) {
      return UsageErrorReading(UsageError::kReplaceWithoutImport, kReplaceOption);
    }
    if (reading.spreadsheet && !exports_) {
      return UsageErrorReading(UsageError::kSpreadsheetWithoutExport, kSpreadsheetOption);
    }
    if (exports_) reading.request = Request::kExportCsv;
    if (imports_) reading.request = Request::kImportCsv;
    // A member is not moved by a plain return; the move spares copying the unused list and leaves
    // the reader spent.
    return std::move(reading);
  }

  ArgumentReading reading;

 private:
  bool database_named_ = false;
  bool exports_ = false;
  bool imports_ = false;
};

}  // namespace

ArgumentReading ReadArguments(std::span<const std::u16string> arguments,
                              const platform::CommandLineConventions& conventions) {
  Reader reader;
  bool options = true;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::u16string_view argument = arguments[i];
    if (options) {
      if (argument == kEndOfOptions) {
        options = false;
        continue;
      }
      if (IsOneOf(argument, kHelpOptions) ||
          (conventions.slash_options && argument == kSlashHelp)) {
        // Returns past Checked, so errors met earlier do not matter: `--replace --help` shows the
        // help.
        return {.request = Request::kHelp};
      }
      if (IsOneOf(argument, kVersionOptions)) return {.request = Request::kVersion};
      // Tried before the lone arguments, as it may take the next argument as well.
      if (reader.TakeValueOption(arguments, i)) continue;
      if (argument == kReplaceOption) {
        reader.reading.replace = true;
        continue;
      }
      if (argument == kSpreadsheetOption) {
        reader.reading.spreadsheet = true;
        continue;
      }
    }
    // Reached by words no option took. `-x` goes to the unused ones, but after "--" it names the
    // database file, and so does "--replace".
    if (IsDatabaseFile(argument, options)) {
      reader.NameDatabase(argument);
    } else {
      reader.reading.unused.push_back(argument);
    }
  }
  return std::move(reader).Checked();
}

std::u16string UsageText(std::u16string_view line_end,
                         const platform::CommandLineConventions& conventions) {
  std::u16string text;
  AddLines(text, kAboutLines, line_end);
  if (conventions.command_history) AddLines(text, kHistoryLines, line_end);
  AddLines(text, kPagerLines, line_end);
  // The manual's line is the last, where there is a manual.
  const std::span<const std::u16string_view> options(kOptionLines);
  // Without a manual 17 of the 19 lines are shown, ending with the exit codes.
  AddLines(text, conventions.manual_pages ? options : options.first(options.size() - 2), line_end);
  return text;
}

std::u16string VersionText(std::u16string_view line_end) {
  return u"tarvila " + AsciiText(TARVILA_VERSION) + std::u16string(line_end);
}

// No line end is added here, unlike in the usage and version texts.
std::u16string UnusedArgumentText(std::u16string_view argument) {
  return u"аргумент \"" + platform::ShownName(argument) +
         u"\" не используется; справка: tarvila --help";
}

std::u16string UsageErrorText(UsageError error, std::u16string_view option) {
  std::u16string what;
  switch (error) {
    case UsageError::kMissingValue:
      // Put in unchanged: ReadArguments gives this error only with one of the three option names
      // it knows. The second database file below is the user's own text and goes through
      // ShownName.
      what = u"у параметра " + std::u16string(option) + u" нет значения";
      break;
    case UsageError::kSecondDatabaseFile:
      what = u"второй файл базы данных \"" + platform::ShownName(option) + u"\"";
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
    // No error leaves `what` empty, and only the pointer to the help would remain.
    case UsageError::kNone:
      break;
  }
  return what + u"; справка: tarvila --help";
}

}  // namespace tarvila

#include "session/arguments.h"

#include <algorithm>
#include <array>

namespace tarvila {

namespace {

// The program speaks Russian at its prompt whatever the locale, so its usage
// does too: whoever can use the program reads it. Every character is one
// that KOI8-R, Windows-1251 and code page 866 have, so no console shows it
// with "?".
constexpr std::array<std::u16string_view, 7> kAboutLines = {
    u"Использование: tarvila [-h | --help | -V | --version]",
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

constexpr std::array<std::u16string_view, 2> kOptionLines = {
    u"  -h, --help     показать эту справку и выйти",
    u"  -V, --version  показать версию и выйти",
};

constexpr std::array<std::u16string_view, 2> kManualLines = {
    u"",
    u"Подробнее: man tarvila",
};

constexpr std::array<std::string_view, 2> kHelpOptions = {"-h", "--help"};
constexpr std::array<std::string_view, 2> kVersionOptions = {"-V", "--version"};
// Windows tools answer "/?" with their usage.
constexpr std::string_view kSlashHelp = "/?";
constexpr std::string_view kEndOfOptions = "--";

void AddLines(std::u16string& text, std::span<const std::u16string_view> lines,
              std::u16string_view line_end) {
  for (const std::u16string_view line : lines) {
    text += line;
    text += line_end;
  }
}

std::u16string Widen(std::string_view ascii) {
  return std::u16string(ascii.begin(), ascii.end());
}

bool IsOneOf(std::string_view argument, std::span<const std::string_view> options) {
  return std::ranges::find(options, argument) != options.end();
}

}  // namespace

ArgumentReading ReadArguments(std::span<const std::string_view> arguments,
                              const platform::CommandLineConventions& conventions) {
  ArgumentReading reading;
  bool options = true;
  for (const std::string_view argument : arguments) {
    if (options && argument == kEndOfOptions) {
      options = false;
      continue;
    }
    if (options && (IsOneOf(argument, kHelpOptions) ||
                    (conventions.slash_options && argument == kSlashHelp))) {
      return {Request::kHelp, {}};
    }
    if (options && IsOneOf(argument, kVersionOptions)) return {Request::kVersion, {}};
    reading.unused.push_back(argument);
  }
  return reading;
}

std::u16string UsageText(std::u16string_view line_end,
                         const platform::CommandLineConventions& conventions) {
  std::u16string text;
  AddLines(text, kAboutLines, line_end);
  if (conventions.command_history) AddLines(text, kHistoryLines, line_end);
  AddLines(text, kOptionLines, line_end);
  if (conventions.manual_pages) AddLines(text, kManualLines, line_end);
  return text;
}

std::u16string VersionText(std::u16string_view line_end) {
  return u"tarvila " + Widen(TARVILA_VERSION) + std::u16string(line_end);
}

std::u16string UnusedArgumentText(std::u16string_view argument) {
  return u"аргумент \"" + std::u16string(argument) + u"\" не используется; справка: tarvila --help";
}

}  // namespace tarvila

#include "session/arguments.h"

#include <array>

namespace tarvila {

namespace {

// The program speaks Russian at its prompt whatever the locale, so its usage
// does too: whoever can use the program reads it. Every character is one
// that KOI8-R and Windows-1251 have, so no locale shows it with "?".
constexpr std::array<std::u16string_view, 15> kUsageLines = {
    u"Использование: tarvila [--help | --version]",
    u"",
    u"Тарвила - консольная база данных городов: название, телефонный код,",
    u"год основания, население и площадь каждого города.",
    u"Программа выводит приглашение > и выполняет команды, по одной в строке:",
    u"help - список команд, exit - выход.",
    u"",
    u"История команд, введённых на терминале, хранится в файле $TARVILA_HISTORY",
    u"(пустое значение - без файла истории), иначе в $XDG_STATE_HOME/tarvila/history,",
    u"иначе в ~/.local/state/tarvila/history.",
    u"",
    u"  --help     показать эту справку и выйти",
    u"  --version  показать версию и выйти",
    u"",
    u"Подробнее: man tarvila",
};

std::u16string Lines(std::span<const std::u16string_view> lines, std::u16string_view line_end) {
  std::u16string text;
  for (const std::u16string_view line : lines) {
    text += line;
    text += line_end;
  }
  return text;
}

std::u16string Widen(std::string_view ascii) {
  return std::u16string(ascii.begin(), ascii.end());
}

}  // namespace

Request ReadArguments(std::span<const std::string_view> arguments) {
  if (arguments.empty()) return Request::kSession;
  if (arguments.size() == 1 && arguments[0] == "--help") return Request::kHelp;
  if (arguments.size() == 1 && arguments[0] == "--version") return Request::kVersion;
  return Request::kRefusal;
}

std::u16string UsageText(std::u16string_view line_end) {
  return Lines(kUsageLines, line_end);
}

std::u16string VersionText(std::u16string_view line_end) {
  return u"tarvila " + Widen(TARVILA_VERSION) + std::u16string(line_end);
}

std::u16string RefusalText(std::u16string_view line_end) {
  return u"tarvila: программа не принимает аргументов; справка: tarvila --help" +
         std::u16string(line_end);
}

}  // namespace tarvila

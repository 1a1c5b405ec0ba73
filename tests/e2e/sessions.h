// Whole sessions with the program: what it writes at start, and a table of
// sessions, each run in a fresh process and compared byte for byte.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/child_process.h"
#include "e2e/program_under_test.h"
#include "locales.h"

namespace tarvila::e2e {

inline const std::string kBanner =
    "================================================\r\n"
    "             База данных \"Тарвила\"\r\n"
    "================================================\r\n"
    "Введите help или ? для вывода доступных команд\r\n";

// The questions of "add", and two cities as they are added and shown.
inline const std::string kAddQuestions =
    "Добавление нового города в список\r\n"
    "Введите название города: Введите телефонный код: Введите год основания: "
    "Введите численность населения (тыс. чел.): Введите площадь (кв.км): ";
inline const std::string kAddMoscow = "add\nМосква\n495\n1147\n12655\n2561.5\n";
inline const std::string kAddTver = "new\nтверь\n4822\n1135\n424\n152\n";
inline const std::string kMoscow =
    "Москва\r\n  Тел.код: 495\r\n  Основан в: 1147г.\r\n  Население: 12655 тыс.чел.\r\n"
    "  Площадь: 2561.50 кв.км\r\n  Плотность населения: 4940.46 чел./кв.км\r\n\r\n";
inline const std::string kTver =
    "тверь\r\n  Тел.код: 4822\r\n  Основан в: 1135г.\r\n  Население: 424 тыс.чел.\r\n"
    "  Площадь: 152.00 кв.км\r\n  Плотность населения: 2789.47 чел./кв.км\r\n\r\n";

inline const std::string kClearQuestion =
    "Вы уверены, что хотите очистить базу данных (да/нет)?\r\n";
inline const std::string kEmpty = "Список городов пуст!\r\n";
inline const std::string kInputError = "Ошибка ввода данных!\r\n";
inline const std::string kSortMenus =
    "Выберите признак сортировки:\r\n  0 - наименование\r\n  1 - телефонный код города\r\n"
    "  2 - год основания\r\n  3 - численность населения\r\n  4 - площадь\r\n"
    "  5 - плотность населения\r\n"
    "Выберите направление сортировки:\r\n  0 - по возрастанию\r\n  1 - по убыванию\r\n";
inline const std::string kDelQuestion = "Введите номер города для удаления (<=0 - отмена)\r\n";
inline const std::string kFindPrompt = "Введите часть имени города для поиска: ";

// A line on standard error that says why a file failed.
struct Diagnostic {
  std::string subject;
  std::string reason;
  // The system's description of its error code, as strerror gives it in the
  // C locale; the Windows program's words are the system's own, and only
  // the subject is compared.
  bool from_system = true;
};

// Whether standard error holds exactly these lines, in their order.
inline void ExpectDiagnostics(const std::string& error_output,
                              const std::vector<Diagnostic>& expected) {
  const std::string& line_end = Program().message_line_end;
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < error_output.size();) {
    const std::size_t end = error_output.find(line_end, start);
    ASSERT_NE(end, std::string::npos) << "an unended line on standard error: " << error_output;
    lines.push_back(error_output.substr(start, end - start));
    start = end + line_end.size();
  }
  ASSERT_EQ(lines.size(), expected.size()) << error_output;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string prefix = "tarvila: " + expected[i].subject + ": ";
    if (Program().windows && expected[i].from_system) {
      EXPECT_TRUE(lines[i].starts_with(Typed(prefix)) && lines[i].size() > prefix.size())
          << lines[i];
    } else {
      EXPECT_EQ(lines[i], Typed(prefix + expected[i].reason));
    }
  }
}

struct SessionCase {
  const char* what;
  std::string input;
  std::string output;  // after the banner
  std::vector<Diagnostic> diagnostics = {};
};

// Each session must end normally, with exactly its output and nothing on
// standard error but the lines that say why a file failed.
inline void ExpectSessions(const std::vector<SessionCase>& cases) {
  for (const SessionCase& c : cases) {
    SCOPED_TRACE(c.what);
    const RunResult result = RunTarvila({.input = Typed(c.input)});
    EXPECT_EQ(result.output, OnConsole(kBanner + c.output));
    ExpectDiagnostics(result.error_output, c.diagnostics);
    EXPECT_EQ(result.exit_status, 0);
  }
}

// A session in a locale of its own, which the system may not have generated.
struct LocaleCase {
  const char* what;
  const char* locale;          // LANG's value; none for an empty environment
  const char* not_on_windows;  // why the Windows program cannot show it; none when it can
  std::string input;
  ::testing::Matcher<const std::string&> output;  // of the whole output, banner included
};

// Runs every case the system can show; the others are skipped, each named
// with its reason, and a test with any skipped ends as skipped once the rest
// have run.
inline void ExpectLocaleSessions(const std::vector<LocaleCase>& cases) {
  std::string skipped;
  const auto skip = [&skipped](const LocaleCase& c, const std::string& reason) {
    skipped += std::string(skipped.empty() ? "" : "; ") + c.what + ": " + reason;
  };
  for (const LocaleCase& c : cases) {
    SCOPED_TRACE(c.what);
    if (Program().windows && c.not_on_windows != nullptr) {
      skip(c, c.not_on_windows);
      continue;
    }
    if (c.locale != nullptr && !test::LocaleAvailable(c.locale)) {
      skip(c, std::string("locale ") + c.locale + " is not generated");
      continue;
    }
    std::vector<std::string> environment;
    if (c.locale != nullptr) environment.push_back(std::string("LANG=") + c.locale);
    const RunResult result = RunTarvila({.input = c.input, .environment = environment});
    EXPECT_THAT(result.output, c.output);
  }
  if (!skipped.empty()) GTEST_SKIP() << skipped;
}

}  // namespace tarvila::e2e

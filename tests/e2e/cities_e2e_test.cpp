// The city commands as a user meets them: bytes in, exact bytes out.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/child_process.h"
#include "e2e/program_under_test.h"
#include "e2e/sessions.h"
#include "scratch_directory.h"

namespace tarvila::e2e {
namespace {

// The input of most cases simply ends, so the last ">" is the prompt at which the program found no
// more. Clear reads on after "yes" without printing anything: its output is the same as when the
// pipe ends at the question. A code of "abc" uses up its line, skips the remaining questions and
// leaves zeros, and an area of 0.00 gets no density line. 1e400 is beyond a double's range of
// about 1.8e308; its line end stays unread, so the loop takes an empty command and rejects it
// before "exit".
TEST(CitySession, RunsEachCommandExactly) {
  const std::vector<SessionCase> cases = {
      {"an empty list", "print\nshow\nfind\n", ">" + kEmpty + ">" + kEmpty + ">" + kEmpty + ">"},
      {"add and list", kAddMoscow + kAddTver + "print\n",
       ">" + kAddQuestions + ">" + kAddQuestions + ">1. " + kMoscow + "2. " + kTver + ">"},
      {"find in any letter case", kAddMoscow + kAddTver + "find\nТВЕ\nfind\nа\n",
       ">" + kAddQuestions + ">" + kAddQuestions + ">" + kFindPrompt + kTver + ">" + kFindPrompt +
           kMoscow + ">"},
      {"sort by density, largest first", kAddTver + kAddMoscow + "sort\n5\n1\nprint\n",
       ">" + kAddQuestions + ">" + kAddQuestions + ">" + kSortMenus + ">1. " + kMoscow + "2. " +
           kTver + ">"},
      {"delete the first", kAddMoscow + kAddTver + "del\n1\nshow\n",
       ">" + kAddQuestions + ">" + kAddQuestions + ">" + kDelQuestion + ">1. " + kTver + ">"},
      {"clear after a wrong answer", kAddMoscow + "clear\nyes\nда\nprint\n",
       ">" + kAddQuestions + ">" + kClearQuestion + ">" + kEmpty + ">"},
      {"a failed code still adds the city", "add\nа\nabc\nprint\n",
       ">Добавление нового города в список\r\nВведите название города: Введите телефонный код: " +
           kInputError +
           ">1. а\r\n  Тел.код: 0\r\n  Основан в: 0г.\r\n  Население: 0 тыс.чел.\r\n"
           "  Площадь: 0.00 кв.км\r\n\r\n>"},
      {"an area too large leaves its line end for the loop", "add\nа\n1\n2\n3\n1e400\nexit\n",
       ">" + kAddQuestions + kInputError + ">Неверная команда!\r\n>"},
      {"a typo in del does not end the program", kAddMoscow + "del\nx\nprint\n",
       ">" + kAddQuestions + ">" + kDelQuestion + kInputError + ">1. " + kMoscow + ">"},
      {"a typo in sort does not end the program", kAddMoscow + "sort\nabc\nprint\n",
       ">" + kAddQuestions + ">" + kSortMenus.substr(0, kSortMenus.find("Выберите направление")) +
           kInputError + ">1. " + kMoscow + ">"},
      {"the pipe ends during clear", kAddMoscow + "clear\n",
       ">" + kAddQuestions + ">" + kClearQuestion + ">"},
  };
  ExpectSessions(cases);
}

TEST(CitySession, FollowsTheUsersLocale) {
  // The density follows from the listed figures: 424 thousand people on 152 sq. km are 424000 /
  // 152 = 2789.47, shown with the locale's comma. The KOI8-R case looks only for the found city:
  // the capital Т is F4 and the small one D4, so the match needs letter case folded by the
  // console's encoding, while the listing keeps the name as typed.
  ExpectLocaleSessions({
      {"the decimal separator", "ru_RU.UTF-8",
       "the Windows program's locale is wine's, whose \",\" every session shows",
       kAddTver + "print\nexit\n",
       ::testing::Eq(
           kBanner + ">" + kAddQuestions +
           ">1. тверь\r\n  Тел.код: 4822\r\n"
           "  Основан в: 1135г.\r\n  Население: 424 тыс.чел.\r\n  Площадь: 152,00 кв.км\r\n"
           "  Плотность населения: 2789,47 чел./кв.км\r\n\r\n>")},
      // "add", the name "Тверь", four numbers, then "find" with "ТВЕ" in
      // small letters: "тве", all in KOI8-R.
      {"Cyrillic names found on a KOI8-R console", "ru_RU.KOI8-R",
       "the Windows program's encodings are wine's code pages",
       "add\n\xF4\xD7\xC5\xD2\xD8\n1\n2\n3\n4\nfind\n\xD4\xD7\xC5\nexit\n",
       ::testing::HasSubstr(": \xF4\xD7\xC5\xD2\xD8\r\n  \xF4\xC5\xCC.")},
  });
}

// A pipe or a file gets a listing's bytes as they are, whatever pager the
// user chose for the terminal.
TEST(CitySession, ListsToAPipeWithoutThePager) {
  if (Program().windows) GTEST_SKIP() << "the Windows program's environment is wine's";
  std::string input;
  for (int i = 0; i < 100; ++i) input += kAddMoscow;
  input += "print\n?\nexit\n";
  const test::ScratchDirectory folder;
  const RunResult plain = RunTarvila({.input = input, .working_directory = folder.path()});
  // The environment given here replaces the child's whole default one, so LC_ALL is repeated to
  // keep the console in UTF-8. Either pager command would create a file named "paged" in the
  // working directory if it ran.
  const RunResult chosen = RunTarvila(
      {.input = input,
       .environment = {"LC_ALL=C.UTF-8", "PAGER=touch paged", "TARVILA_PAGER=touch paged"},
       .working_directory = folder.path()});
  EXPECT_EQ(chosen.output, plain.output);
  // Two equal outputs could both be cut short; the hundredth entry proves that the listing is
  // complete.
  EXPECT_NE(plain.output.find("100. Москва"), std::string::npos);
  // Both runs share this folder, so one look covers them: no pager left its file there.
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{});
}

}  // namespace
}  // namespace tarvila::e2e

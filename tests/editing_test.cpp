/*
 * Runs the dialogues that add a city, delete one and clear the list against scripted input, and
 * checks both the exact text written and the list left behind. Each case feeds its input to a
 * fresh TestConsole, calls the function on a small prepared list, then compares Written() and
 * Contents() or Count(). The expected text holds prompts and messages only, since typed answers do
 * not show up in it.
 */
#include "cities/editing.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "city_fixtures.h"
#include "test_console.h"

namespace tarvila::test {
namespace {

const std::string kTitle = "Добавление нового города в список\r\n";
const std::string kName = "Введите название города: ";
const std::string kPhone = "Введите телефонный код: ";
const std::string kYear = "Введите год основания: ";
const std::string kPopulation = "Введите численность населения (тыс. чел.): ";
const std::string kSquare = "Введите площадь (кв.км): ";
// Joins the strings above in the order they are asked. It must stay below them, as namespace-scope
// strings are initialized in order of definition.
const std::string kAllQuestions = kTitle + kName + kPhone + kYear + kPopulation + kSquare;
const std::string kInputError = "Ошибка ввода данных!\r\n";

struct NewCityCase {
  const char* what;
  std::string input;
  std::string output;
  TCity city;
};

// A failed answer ends the questions, yet the city is still appended with what was read so far.
// Codes wrap to 16 bits: 70000 - 65536 = 4464, and -1 becomes 65535. Names typed in UTF-8 are
// expected as CP1251 bytes, one per letter.
TEST(NewCity, AppendsTheAnsweredCityEvenAfterAFailedAnswer) {
  // Parentheses matter: braces would make a string of two characters, the one with code 50 and
  // 'n'.
  const std::string name50(50, 'n');
  const std::vector<NewCityCase> cases = {
      {"every answer", "Москва\n495\n1147\n12655\n2561.5\n", kAllQuestions,
       City("\xCC\xEE\xF1\xEA\xE2\xE0", 495, 1147, 12655, 2561.5)},
      {"letters for the code: no later question", "Тверь\nabc\n",
       kTitle + kName + kPhone + kInputError, City("\xD2\xE2\xE5\xF0\xFC")},
      {"a failed year leaves it and the later fields 0", "a\n7\nx\n",
       kTitle + kName + kPhone + kYear + kInputError, City("a", 7)},
      {"code 70000 keeps its low 16 bits", "a\n70000\n0\n0\n0\n", kAllQuestions, City("a", 4464)},
      {"code -1", "a\n-1\n0\n0\n0\n", kAllQuestions, City("a", 65535)},
      {"code 65535", "a\n65535\n0\n0\n0\n", kAllQuestions, City("a", 65535)},
      {"code 65536", "a\n65536\n0\n0\n0\n", kAllQuestions, City("a", 0)},
      {"negative and zero numbers", "a\n1\n-500\n0\n-0\n", kAllQuestions,
       City("a", 1, -500, 0, -0.0)},
      {"an area too large for a double", "a\n1\n2\n3\n1e400\n", kAllQuestions + kInputError,
       City("a", 1, 2, 3)},
      {"a name of 60 characters keeps 50", std::string(60, 'n') + "\n1\n2\n3\n4\n", kAllQuestions,
       City(name50, 1, 2, 3, 4)},
      {"an empty name", "\n1\n2\n3\n4\n", kAllQuestions, City("", 1, 2, 3, 4)},
      {"the input ends at once", "", kAllQuestions, City("")},
  };
  for (const NewCityCase& c : cases) {
    SCOPED_TRACE(c.what);
    TestConsole console({c.input});
    // A city already in the list shows that the new one goes after it and leaves it alone.
    Cities cities = ListOf({City("first")});
    NewCity(console.dialogue, cities);
    EXPECT_EQ(console.Written(), c.output);
    // The outer parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(Contents(cities), (std::vector{City("first"), c.city}));
  }
}

// Reading stops right behind the number, so the next read gets " rest" with its leading space, and
// only then the following line.
TEST(NewCity, LeavesTheRestOfAnOverflowingAreaLine) {
  TestConsole console({"a\n1\n2\n3\n1e400 rest\nnext\n"});
  Cities cities;
  NewCity(console.dialogue, cities);
  EXPECT_EQ(console.dialogue.ReadTextLine(), u" rest");
  EXPECT_EQ(console.dialogue.ReadTextLine(), u"next");
}

struct DelCityCase {
  std::string input;
  std::vector<std::string> left;
  std::string message;
  // Used by each case that names no list of its own; the empty-list case has to spell out {}.
  std::vector<std::string> before = {"A", "B", "C"};
};

// Numbers count from 1, so 2 removes B. Zero, negative and too large numbers change nothing and
// print no message, while "2x" is refused whole rather than read as 2.
TEST(DelCity, RemovesTheCityWithTheGivenNumberOnly) {
  const std::vector<DelCityCase> cases = {
      {"2\n", {"A", "C"}},
      {"3\n", {"A", "B"}},
      {"1\n", {"B", "C"}},
      {"0\n", {"A", "B", "C"}},
      {"-5\n", {"A", "B", "C"}},
      {"4\n", {"A", "B", "C"}},
      {"\n\n2\n", {"A", "C"}},  // empty lines are passed over
      {"", {"A", "B", "C"}},    // the input has ended: 0
      {"abc\n", {"A", "B", "C"}, kInputError},
      {"2x\n", {"A", "B", "C"}, kInputError},
      {"1\n", {}, "", {}},  // an empty list asks too
  };
  for (const DelCityCase& c : cases) {
    SCOPED_TRACE(c.input);
    TestConsole console({c.input});
    std::vector<TCity> before;
    for (const std::string& name : c.before) before.push_back(City(name));
    Cities cities = ListOf(before);
    DelCity(console.dialogue, cities);
    EXPECT_EQ(console.Written(),
              "Введите номер города для удаления (<=0 - отмена)\r\n" + c.message);
    std::vector<TCity> left;
    for (const std::string& name : c.left) left.push_back(City(name));
    EXPECT_EQ(Contents(cities), left);
  }
}

// "Да" and "да " are not the exact word, so reading goes on to the next line until an exact answer
// or the end of input; the question is still written only once.
TEST(ClearCities, EmptiesTheListOnlyOnAnExactYes) {
  const struct {
    std::string input;
    int count_left;
    int count_before = 2;
  } cases[] = {
      {"да\n", 0},        {"нет\n", 2}, {"yes\nДа\nда \n нет\nнет\n", 2},
      {"yes\n\nда\n", 0}, {"", 2},  // a pipe that ends can never agree
      {"maybe", 2},                 // nor one whose last line is no answer
      {"да\n", 0, 0},               // an empty list asks too
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    TestConsole console({c.input});
    Cities cities = ListOf(std::vector<TCity>(c.count_before, City("A")));
    ClearCities(console.dialogue, cities);
    EXPECT_EQ(console.Written(), "Вы уверены, что хотите очистить базу данных (да/нет)?\r\n");
    EXPECT_EQ(cities.Count(), c.count_left);
  }
}

// The empty first input stands for the end-of-input key. On a terminal the next input is still
// read and its "да" clears the list, whereas a pipe ending there leaves the list as it was.
TEST(ClearCities, KeepsAskingATerminalAfterTheEndOfInputKey) {
  TestConsole console({"", "да\n"}, /*terminal=*/true);
  Cities cities = ListOf({City("A")});
  ClearCities(console.dialogue, cities);
  EXPECT_EQ(cities.Count(), 0);
}

}  // namespace
}  // namespace tarvila::test

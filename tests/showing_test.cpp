/*
 * Runs the city listing, the search by part of a name and the export to the screen, and compares
 * what reaches the console with the exact expected text, line ends included. Most tests script the
 * user's answers through a TestConsole and read its output back. The last test builds a Dialogue
 * on a terminal of its own, which raises the interrupt flag in the middle of a city's block.
 * Expected names are written as readable text while most lists hold Windows-1251 bytes, so the
 * conversion of names is checked along the way.
 */
#include "cities/showing.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "city_fixtures.h"
#include "storage/text_export.h"
#include "test_console.h"
#include "test_files.h"

namespace tarvila::test {
namespace {

// "Москва" as the list holds it, in Windows-1251.
const std::string kMoscow = "\xCC\xEE\xF1\xEA\xE2\xE0";

// A city with an empty name still takes a number, and its line keeps the blank after the dot: "2.
// ".
TEST(ShowCities, NumbersEveryBlockFromOne) {
  TestConsole console({});
  ShowCities(console.dialogue, ListOf({City("a", 1), City(""), City(kMoscow)}), u'.');
  const std::string rest =
      "  Основан в: 0г.\r\n  Население: 0 тыс.чел.\r\n  Площадь: 0.00 кв.км\r\n\r\n";
  EXPECT_EQ(console.Written(), "1. a\r\n  Тел.код: 1\r\n" + rest + "2. \r\n  Тел.код: 0\r\n" +
                                   rest + "3. Москва\r\n  Тел.код: 0\r\n" + rest);
}

TEST(ShowCities, SaysWhenTheListIsEmpty) {
  TestConsole console({});
  ShowCities(console.dialogue, Cities(), u'.');
  EXPECT_EQ(console.Written(), "Список городов пуст!\r\n");
}

// A city with every number 0 shows this block after its name line.
std::string ZeroBlock(const std::string& name) {
  // No number stands before the name: search results are not numbered, unlike the blocks of
  // ShowCities.
  return name +
         "\r\n  Тел.код: 0\r\n  Основан в: 0г.\r\n  Население: 0 тыс.чел.\r\n"
         "  Площадь: 0.00 кв.км\r\n\r\n";
}

// Matches come in list order. The two "ё" names guard the letter pair that breaks the usual
// Windows-1251 step between cases: "Ё" is 0xA8 and "ё" 0xB8, 16 apart, where "А" to "Я" lie 32
// below their small letters.
TEST(FindCities, MatchesPartOfTheNameInAnyLetterCase) {
  // Windows-1251: "Москва", "Нижний Новгород", "Великий Новгород", "ORLANDO",
  // "Ёлкино", "орёл".
  const Cities cities = ListOf({
      City(kMoscow),
      City("\xCD\xE8\xE6\xED\xE8\xE9 \xCD\xEE\xE2\xE3\xEE\xF0\xEE\xE4"),
      City("\xC2\xE5\xEB\xE8\xEA\xE8\xE9 \xCD\xEE\xE2\xE3\xEE\xF0\xEE\xE4"),
      City("ORLANDO"),
      City("\xA8\xEB\xEA\xE8\xED\xEE"),
      City("\xEE\xF0\xB8\xEB"),
  });
  const std::string moscow = ZeroBlock("Москва");
  const std::string nizhny = ZeroBlock("Нижний Новгород");
  const std::string veliky = ZeroBlock("Великий Новгород");
  const std::string orlando = ZeroBlock("ORLANDO");
  const std::string yolkino = ZeroBlock("Ёлкино");
  const std::string oryol = ZeroBlock("орёл");
  // `shown` is all that follows the prompt. It is empty both for a search without a match and for
  // an empty search, which must not match every name.
  const struct {
    std::string search;
    std::string shown;
  } cases[] = {
      {"мос", moscow},
      {"МОСКВА", moscow},
      {"новгород", nizhny + veliky},
      {"Orl", orlando},
      {"lando", orlando},
      {"ё", yolkino + oryol},
      {"ЁЛ", yolkino + oryol},
      {" новгород", nizhny + veliky},  // blanks take part
      {"новгород ", ""},
      {"ий Н", nizhny + veliky},
      {"москвас", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.search);
    TestConsole console({c.search + "\n"});
    FindCities(console.dialogue, cities, u'.');
    EXPECT_EQ(console.Written(), "Введите часть имени города для поиска: " + c.shown);
  }
}

// Where a character of a name takes more than one byte, names are converted
// and upper-cased one by one rather than byte by byte.
TEST(FindCities, MatchesNamesWhoseCharactersTakeSeveralBytes) {
  const Cities cities = ListOf({City("Москва"), City("орёл")});
  const struct {
    std::string search;
    // The lone byte 0xD0 begins both "М" (D0 9C) and "о" (D0 BE) in UTF-8, so a search by bytes
    // would find both cities; as it is no whole character, none may be shown.
    std::string shown;
  } cases[] = {{"МОС", ZeroBlock("Москва")}, {"Ё", ZeroBlock("орёл")}, {"\xD0", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.search);
    TestConsole console({c.search + "\n"}, false, {"UTF-8", "UTF-8", "UTF-8"});
    FindCities(console.dialogue, cities, u'.');
    EXPECT_EQ(console.Written(), "Введите часть имени города для поиска: " + c.shown);
  }
}

TEST(FindCities, AsksNothingOfAnEmptyList) {
  TestConsole console({"мос\n"});
  FindCities(console.dialogue, Cities(), u'.');
  EXPECT_EQ(console.Written(), "Список городов пуст!\r\n");
  // The scripted answer is still there to be read, which proves that the search returned before
  // asking for it.
  EXPECT_EQ(console.dialogue.ReadTextLine(), u"мос");
}

// A terminal on which the user presses Ctrl+C once the output holds `key`.
class InterruptedTerminal final : public platform::ByteSource, public platform::ByteSink {
 public:
  InterruptedTerminal(const std::vector<std::string>& input, std::string key)
      : editor(input), key_(std::move(key)) {}

  // Answers come from `editor`, which the dialogue is given as its line editor, so there is
  // nothing to hand out here.
  ReadResult Read(char*, std::size_t) override { return {}; }
  int Write(const char* bytes, std::size_t size) override {
    written += std::string(bytes, size);
    // Searches all the output so far, so a key split between two writes is still found, and later
    // writes keep the flag set, as the text only grows.
    editor.interrupted = written.find(key_) != std::string::npos;
    return 0;
  }
  bool IsTerminal() const override { return true; }

  std::string written;
  MemoryLineEditor editor;

 private:
  std::string key_;
};

TEST(Listings, StopAtTheEndOfTheCityDuringWhichCtrlCCame) {
  // The phone codes differ so that "Тел.код: 2" appears in the second block alone, after its name
  // line and before its other fields.
  const Cities cities = ListOf({City("c1", 1), City("c2", 2), City("c3", 3)});
  struct Case {
    const char* what;
    std::vector<std::string> answers;
    std::function<void(Dialogue&)> list;
    // Only the end is compared, since what comes before differs: a prompt, or the number in "2.
    // c2".
    std::string tail;  // the end of the output
  };
  // Stops short of the blank line that closes a block, because the interrupted export ends without
  // one; the other two cases add it.
  const std::string second_city =
      "c2\r\n  Тел.код: 2\r\n  Основан в: 0г.\r\n  Население: 0 тыс.чел.\r\n"
      "  Площадь: 0.00 кв.км\r\n";
  // The search for "c" matches all three cities, so only the interrupt can keep the third from
  // being shown.
  const Case cases[] = {
      {"print", {}, [&](Dialogue& d) { ShowCities(d, cities, u'.'); }, second_city + "\r\n"},
      {"find", {"c\n"}, [&](Dialogue& d) { FindCities(d, cities, u'.'); }, second_city + "\r\n"},
      // No closing line: the report is not whole.
      {"export to the screen",
       {"\n"},
       [&](Dialogue& d) { ExportCities(d, TestFileSystem(), cities, u'.'); },
       second_city},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Declared before the dialogue, which is given references to it and the address of its editor,
    // so that it is destroyed after it.
    InterruptedTerminal terminal(c.answers, "Тел.код: 2");
    Dialogue dialogue(terminal, terminal, {"UTF-8", "UTF-8", "CP1251"},
                      {.line_editor = &terminal.editor});
    c.list(dialogue);
    // Output the dialogue may still hold has to reach the terminal before `written` is examined.
    dialogue.FlushOutput();
    const std::string& out = terminal.written;
    // The second city is whole, and nothing follows it.
    EXPECT_TRUE(out.ends_with(c.tail)) << out;
    EXPECT_EQ(out.find("c3"), std::string::npos) << out;
  }
}

}  // namespace
}  // namespace tarvila::test

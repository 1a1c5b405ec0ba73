/*
 * Checks the export of cities as a text report at two levels. The TextExport tests call
 * ExportToFile directly and look at the file's bytes or at the refusal of a name; the ExportCities
 * tests feed a file name to a TestConsole and compare everything the dialogue prints. Both draw on
 * Fixture, whose report is spelled out in kFixtureReport, so a change to one needs a change to the
 * other.
 */
#include "storage/text_export.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "city_fixtures.h"
#include "platform/encoding.h"
#include "scratch_directory.h"
#include "test_console.h"
#include "test_files.h"

namespace tarvila::test {
namespace {

using ::testing::ThrowsMessage;

std::string Cp1251(std::u16string_view text) {
  return platform::TextCodec("CP1251").Encode(text);
}

// Тверь with every number at an edge, and a city with no name.
Cities Fixture() {
  // 152.5 must gain a second decimal, giving 152?50 in the report, and -0.5 must keep its sign
  // although its whole part is zero, giving -0?50.
  return ListOf({City(Cp1251(u"Тверь"), 65535, -1135, -424, 152.5), City("", 0, 0, 0, -0.5)});
}

// The bare line break in the middle is the second city's empty name, not a gap between cities. The
// question mark is the decimal separator passed to ExportToFile, so it shows that the argument is
// used.
const std::u16string kFixtureReport =
    u"Тверь\r\n"
    u"  Тел.код: 65535\r\n"
    u"  Основан в: -1135г.\r\n"
    u"  Население: -424 тыс.чел.\r\n"
    u"  Площадь: 152?50 кв.км\r\n"
    u"\r\n"
    u"  Тел.код: 0\r\n"
    u"  Основан в: 0г.\r\n"
    u"  Население: 0 тыс.чел.\r\n"
    u"  Площадь: -0?50 кв.км\r\n";

TEST(TextExport, WritesFiveLinesPerCityInTheEightBitEncoding) {
  const ScratchDirectory scratch;
  ExportToFile(TestFileSystem(), TypedPath(scratch / "report.txt"), "CP1251", Fixture(), u'?');
  EXPECT_EQ(ReadFile(scratch / "report.txt"), Cp1251(kFixtureReport));
}

// An export of no cities must leave nothing of the 1000 bytes, and two equal exports in a row must
// leave one report, not two.
TEST(TextExport, ReplacesWhatTheFileHeld) {
  const ScratchDirectory scratch;
  WriteFile(scratch / "City.dat", std::string(1000, 'x'));
  ExportToFile(TestFileSystem(), TypedPath(scratch / "City.dat"), "CP1251", Cities(), u'.');
  EXPECT_EQ(ReadFile(scratch / "City.dat"), "");
  ExportToFile(TestFileSystem(), TypedPath(scratch / "City.dat"), "CP1251", Fixture(), u'?');
  ExportToFile(TestFileSystem(), TypedPath(scratch / "City.dat"), "CP1251", Fixture(), u'?');
  EXPECT_EQ(ReadFile(scratch / "City.dat"), Cp1251(kFixtureReport));
}

TEST(TextExport, RefusesANameOfMoreThan259Characters) {
  const ScratchDirectory scratch;
  const std::string folder = scratch / std::string(100, 'd') + "/" + std::string(100, 'd');
  std::filesystem::create_directories(folder);
  // The length counts the whole path: the folder, one slash and as many r as are left, so a folder
  // of 230 characters gets 28 of them for 259. The folder must be shorter than the length, because
  // the subtraction is unsigned and would wrap.
  const auto name_of_length = [&](std::size_t length) {
    return folder + "/" + std::string(length - folder.size() - 1, 'r');
  };
  ExportToFile(TestFileSystem(), TypedPath(name_of_length(259)), "CP1251", Fixture(), u'.');
  EXPECT_TRUE(ReadFile(name_of_length(259)));
  EXPECT_THAT(
      [&] {
        ExportToFile(TestFileSystem(), TypedPath(name_of_length(260)), "CP1251", Fixture(), u'.');
      },
      ThrowsMessage<EInOutError>("Invalid file name - %s"));
  EXPECT_FALSE(ReadFile(name_of_length(260)));
}

TEST(ExportCities, AsksForTheNameAndAnswersWithOneLine) {
  const ScratchDirectory scratch;
  // The spaces belong to the name: the file is read back under it below, so trimming the answer
  // would fail the test.
  const std::string name = scratch / " report ";
  const std::string prompt = "Введите имя файла для экспорта:\r\n";
  struct Case {
    const char* what;
    std::string answer;
    std::string written;
  };
  const std::vector<Case> cases = {
      {"a file", name + "\n", prompt + "База данных экспортирована в файл " + name + "\r\n"},
      {"the console", "\n",
       prompt +
           "Тверь\r\n  Тел.код: 65535\r\n  Основан в: -1135г.\r\n  Население: -424 тыс.чел.\r\n"
           "  Площадь: 152,50 кв.км\r\n\r\n  Тел.код: 0\r\n  Основан в: 0г.\r\n"
           "  Население: 0 тыс.чел.\r\n  Площадь: -0,50 кв.км\r\n"
           "База данных экспортирована в файл \r\n"},
      {"a failure", scratch / "none/report.txt\n", prompt + "Ошибка записи в файл!\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestConsole console({c.answer});
    ExportCities(console.dialogue, TestFileSystem(), Fixture(), u',');
    EXPECT_EQ(console.Written(), c.written);
  }
  // Only the sizes can match, since this export wrote a comma where kFixtureReport has a question
  // mark, each one byte in CP1251.
  EXPECT_EQ(ReadFile(name)->size(), Cp1251(kFixtureReport).size());
}

// "~/" names the home folder; the closing line names the file as typed, and
// a failure names it on standard error as the system was asked for it.
TEST(ExportCities, TakesATildeAndSlashForTheHomeFolder) {
  const ScratchDirectory scratch;
  const std::string home = scratch / "home";
  std::filesystem::create_directories(home);
  std::filesystem::create_directories(scratch / "~");
  const std::string prompt = "Введите имя файла для экспорта:\r\n";
  struct Case {
    const char* what;
    std::string answer;
    std::string home;
    std::string written;
    // Compared as a prefix: the last row stops before the system's own reason, and an empty one
    // accepts whatever standard error holds.
    std::string diagnostic = "";
  };
  const std::vector<Case> cases = {
      {"in the home folder", "~/report.txt", home,
       prompt + "База данных экспортирована в файл ~/report.txt\r\n"},
      {"a ~ further on in the name is a folder's name", scratch / "~/report.txt", home,
       prompt + "База данных экспортирована в файл " + (scratch / "~/report.txt") + "\r\n"},
      {"no home folder", "~/report.txt", "", prompt + "Ошибка записи в файл!\r\n",
       "tarvila: ~/report.txt: домашняя папка не задана\n"},
      {"a failure there", "~/none/report.txt", home, prompt + "Ошибка записи в файл!\r\n",
       "tarvila: " + home + "/none/report.txt: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemorySink errors;
    const Diagnostics diagnostics(errors, "UTF-8", u"\n");
    TestConsole console({c.answer + "\n"}, false, {"UTF-8", "UTF-8", "CP1251"},
                        {.diagnostics = &diagnostics});
    // The home folder is handed in as an argument, so the rows do not depend on the home of
    // whoever runs the tests; an empty one stands for none.
    ExportCities(console.dialogue, TestFileSystem(), Fixture(), u',', kDatabaseFileName,
                 platform::TextCodec("UTF-8").DecodeName(c.home));
    EXPECT_EQ(console.Written(), c.written);
    EXPECT_TRUE(errors.bytes().starts_with(c.diagnostic)) << errors.bytes();
  }
  EXPECT_EQ(ReadFile(home + "/report.txt")->size(), Cp1251(kFixtureReport).size());
  EXPECT_EQ(ReadFile(scratch / "~/report.txt")->size(), Cp1251(kFixtureReport).size());
}

// A file name may hold escape sequences that would retitle the window or
// clear the screen: on a terminal the closing line shows them as "?", while a
// pipe gets the name as it is. Windows refuses C0 controls in names, but not
// DEL or the C1 introducer of a control sequence.
TEST(ExportCities, NamesTheFileSafelyOnATerminal) {
  const ScratchDirectory scratch;
#ifdef _WIN32
  // The literal is split because a hex escape takes in every hex digit after it, so the 2 would
  // join \x9B. The two bytes C2 9B are one character in UTF-8 and show as one question mark.
  const std::string name = scratch /
                           "\xC2\x9B"
                           "2J\x7F";
  const std::string shown_on_terminal = scratch / "?2J?";
#else
  const std::string name = scratch / "\x1B]2;owned\x07\x7F";
  const std::string shown_on_terminal = scratch / "?]2;owned??";
#endif
  for (const bool terminal : {false, true}) {
    SCOPED_TRACE(terminal ? "a terminal" : "a pipe");
    TestConsole console({name + "\n"}, terminal);
    ExportCities(console.dialogue, TestFileSystem(), Fixture(), u',');
    const std::string shown = terminal ? shown_on_terminal : name;
    EXPECT_EQ(console.Written(),
              "Введите имя файла для экспорта:\r\n"
              "База данных экспортирована в файл " +
                  shown + "\r\n");
  }
}

}  // namespace
}  // namespace tarvila::test

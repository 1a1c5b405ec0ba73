// The program as a user at a terminal meets it: keys typed into a tmux pane,
// the screen read back. Every wait is a bounded poll for an expected screen.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/terminal_session.h"
#include "locales.h"

namespace tarvila::e2e {
namespace {

using tarvila::testing::LocaleAvailable;

const Screen kBannerRows = {
    "================================================",
    "             База данных \"Тарвила\"",
    "================================================",
    "Введите help или ? для вывода доступных команд",
};

const Screen kHelpRows = {
    "  exit - выход",
    "  print, show - вывод базы данных на экран",
    "  add, new - добавление города",
    "  del - удаление города",
    "  clear - очистка базы данных",
    "  sort - сортировка городов",
    "  find - поиск городов по названию",
    "  read, open - загрузить базу данных из файла",
    "  write, save - сохранить базу данных в файл",
    "  export - экспорт базы данных в текстовый файл",
};

Screen Rows(std::vector<Screen> parts) {
  Screen rows;
  for (const Screen& part : parts) rows.insert(rows.end(), part.begin(), part.end());
  return rows;
}

// The last `count` rows of the screen.
Screen Tail(const Screen& screen, std::size_t count) {
  return Screen(screen.end() - static_cast<std::ptrdiff_t>(std::min(count, screen.size())),
                screen.end());
}

// Waits until the bottom rows of the screen are `rows`; returns them.
Screen WaitForTail(const TerminalSession& terminal, const Screen& rows) {
  return Tail(terminal.WaitFor([&](const Screen& s) { return Tail(s, rows.size()) == rows; },
                               "the bottom rows"),
              rows.size());
}

class TerminalSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TARVILA_LINE_EDITING_BUILT) GTEST_SKIP() << "built without line editing (libedit)";
    if (!TerminalSession::Available()) GTEST_SKIP() << "tmux is not installed";
  }
};

// A question ends with a blank, which the screen does not keep.
void Answer(TerminalSession& terminal, const std::string& question, const std::string& answer) {
  terminal.WaitForLastRow(question);
  terminal.Type(answer);
  terminal.Press({"Enter"});
}

TEST_F(TerminalSessionTest, EditsCyrillicInsideTheLineInEveryUtf8Locale) {
  struct LocaleCase {
    const char* what;
    std::vector<std::string> environment;
    const char* decimals;
    const char* needs_locale = nullptr;
  };
  const std::vector<LocaleCase> cases = {
      {"C.UTF-8", {"LC_ALL=C.UTF-8"}, "."},
      // The library must not decode a Cyrillic prompt in the C locale.
      {"no locale at all", {}, "."},
      {"ru_RU.UTF-8", {"LANG=ru_RU.UTF-8"}, ",", "ru_RU.UTF-8"},
  };
  for (const LocaleCase& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needs_locale != nullptr && !LocaleAvailable(c.needs_locale)) continue;
    TerminalSession terminal({.environment = c.environment});
    terminal.WaitForLastRow(">");
    terminal.Type("add");
    terminal.Press({"Enter"});
    terminal.WaitForLastRow("Введите название города:");
    terminal.Type("Мсква");
    terminal.Press({"Left", "Left", "Left", "Left"});
    terminal.Type("о");
    terminal.Press({"Enter"});
    Answer(terminal, "Введите телефонный код:", "495");
    Answer(terminal, "Введите год основания:", "1147");
    Answer(terminal, "Введите численность населения (тыс. чел.):", "12655");
    Answer(terminal, "Введите площадь (кв.км):", "2561.5");
    Answer(terminal, ">", "print");
    const std::string d = c.decimals;
    const Screen expected = Rows({
        kBannerRows,
        {">add", "Добавление нового города в список", "Введите название города: Москва",
         "Введите телефонный код: 495", "Введите год основания: 1147",
         "Введите численность населения (тыс. чел.): 12655", "Введите площадь (кв.км): 2561.5",
         ">print", "1. Москва", "  Тел.код: 495", "  Основан в: 1147г.",
         "  Население: 12655 тыс.чел.", "  Площадь: 2561" + d + "50 кв.км",
         "  Плотность населения: 4940" + d + "46 чел./кв.км", "", ">"},
    });
    EXPECT_EQ(terminal.WaitFor([&](const Screen& s) { return s == expected; }, "the city"),
              expected);
  }
}

TEST_F(TerminalSessionTest, UpAndDownWalkThroughCommandsButNotAnswers) {
  TerminalSession terminal;
  Answer(terminal, ">", "help");
  WaitForTail(terminal, {kHelpRows.back(), ">"});
  terminal.Type("clear");
  terminal.Press({"Enter"});
  // An answer offers no history: Up changes nothing.
  terminal.WaitForLastRow("Вы уверены, что хотите очистить базу данных (да/нет)?");
  terminal.Press({"Up"});
  terminal.Type("нет");
  terminal.Press({"Enter"});
  terminal.WaitForLastRow(">");
  terminal.Press({"Up"});
  terminal.WaitForLastRow(">clear");
  terminal.Press({"Up"});
  terminal.WaitForLastRow(">help");
  terminal.Press({"Down"});
  terminal.WaitForLastRow(">clear");
  terminal.Press({"Enter"});
  const Screen expected = Rows({
      kBannerRows,
      {">help"},
      kHelpRows,
      {">clear", "Вы уверены, что хотите очистить базу данных (да/нет)?", "нет", ">clear",
       "Вы уверены, что хотите очистить базу данных (да/нет)?"},
  });
  EXPECT_EQ(terminal.WaitFor([&](const Screen& s) { return s == expected; }, "the session"),
            expected);
}

TEST_F(TerminalSessionTest, TabCompletesCommandWords) {
  TerminalSession terminal;
  terminal.WaitForLastRow(">");
  terminal.Type("pr");
  terminal.Press({"Tab"});
  terminal.WaitForLastRow(">print");
  terminal.Press({"Enter"});
  terminal.WaitForLastRow(">");
  // Several candidates: the first Tab adds nothing, the second lists them.
  terminal.Type("s");
  terminal.Press({"Tab", "Tab"});
  const Screen listed = {">s", "save  show  sort", ">s"};
  EXPECT_EQ(WaitForTail(terminal, listed), listed);
  terminal.Press({"C-u"});
  // What all candidates share is added at once.
  terminal.Type("e");
  terminal.Press({"Tab"});
  terminal.WaitForLastRow(">ex");
  terminal.Press({"Tab"});
  const Screen listed_again = {">ex", "exit  export", ">ex"};
  EXPECT_EQ(WaitForTail(terminal, listed_again), listed_again);
  terminal.Press({"C-u"});
  // Nothing to complete after a blank, and no trailing blank is added.
  terminal.Type("help ");
  terminal.Press({"Tab"});
  terminal.Type("x");
  terminal.WaitForLastRow(">help x");
}

TEST_F(TerminalSessionTest, CtrlDIsTheEndOfInputOnAnEmptyLineOnly) {
  TerminalSession terminal;
  terminal.WaitForLastRow(">");
  terminal.Press({"C-d"});
  EXPECT_EQ(terminal.WaitFor([](const Screen& s) { return s.size() == 7; }, "a new prompt"),
            Rows({kBannerRows, {">", "Неверная команда!", ">"}}));
  // Inside a line it deletes the character under the cursor.
  terminal.Type("hxelp");
  terminal.Press({"Home", "Right", "C-d", "End", "Enter"});
  const Screen help = Rows({{">help"}, kHelpRows, {">"}});
  EXPECT_EQ(WaitForTail(terminal, help), help);
  // Ctrl+L clears the screen and draws the prompt and the line again.
  terminal.Type("he");
  terminal.Press({"C-l"});
  EXPECT_EQ(terminal.WaitFor([](const Screen& s) { return s.size() == 1; }, "a clear screen"),
            Screen{">he"});
}

TEST_F(TerminalSessionTest, CtrlCEndsTheProgramWithTheTerminalAsItWas) {
  TerminalSession terminal({.environment = {"LC_ALL=C.UTF-8", "PS1=$ "}, .command = "dash"});
  Answer(terminal, "$", "stty -g > before; '" + std::string(TARVILA_BINARY) + "'");
  terminal.WaitForLastRow(">");
  terminal.Type("hel");
  terminal.Press({"C-c"});
  terminal.WaitForLastRow("$");
  Answer(terminal, "$", "stty -g > after");
  terminal.WaitFor(
      [](const Screen& s) {
        return s.size() >= 2 && s.back() == "$" && s[s.size() - 2] == "$ stty -g > after";
      },
      "stty to finish");
  const auto before = testing::ReadFile(terminal.directory() + "/before");
  const auto after = testing::ReadFile(terminal.directory() + "/after");
  ASSERT_TRUE(before && after);
  EXPECT_NE(*before, "");
  EXPECT_EQ(*after, *before);
}

TEST_F(TerminalSessionTest, WrapsTheLineAtTheNewWidthAfterAResize) {
  TerminalSession terminal;
  terminal.WaitForLastRow(">");
  terminal.Resize(30, 30);
  // 40 letters after the prompt: two rows at the new width.
  const std::string letters = "абвгдежзийклмнопрстуфхцчшщъыьэюяАБВГДЕЖЗ";
  terminal.Type(letters);
  const Screen typed = {">абвгдежзийклмнопрстуфхцчшщъыь", "эюяАБВГДЕЖЗ"};
  EXPECT_EQ(WaitForTail(terminal, typed), typed);
  // Home must find the start of the line two rows up.
  terminal.Press({"Home"});
  terminal.Type("X");
  const Screen edited = {">Xабвгдежзийклмнопрстуфхцчшщъы", "ьэюяАБВГДЕЖЗ"};
  EXPECT_EQ(WaitForTail(terminal, edited), edited);
  terminal.Press({"Enter"});
  const Screen answered = Rows({edited, {"Неверная команда!", ">"}});
  EXPECT_EQ(WaitForTail(terminal, answered), answered);
}

}  // namespace
}  // namespace tarvila::e2e

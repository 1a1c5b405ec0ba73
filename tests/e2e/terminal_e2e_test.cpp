// The program as a user at a terminal meets it: keys typed into a tmux pane,
// the screen read back. Every wait is a bounded poll for an expected screen.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "e2e/child_process.h"
#include "e2e/storage_sessions.h"
#include "e2e/terminal_session.h"
#include "locales.h"

namespace tarvila::e2e {
namespace {

using tarvila::test::LocaleAvailable;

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

// Another user, with a group of their own, whom the superuser's tests give a
// home: no name is needed, only numbers that no file here has.
constexpr uid_t kUser = 65534;
constexpr gid_t kGroup = 65533;

void MakeHomeOfAnotherUser(const std::string& home) {
  ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
  ASSERT_EQ(chown(home.c_str(), kUser, kGroup), 0);
}

// A question ends with a blank, which the screen does not keep.
void Answer(TerminalSession& terminal, const std::string& question, const std::string& answer) {
  terminal.WaitForLastRow(question);
  terminal.Type(answer);
  terminal.Press({"Enter"});
}

bool InLineMode(const std::string& tty) {
  const int fd = open(tty.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
  termios modes{};
  const bool line_mode = fd >= 0 && tcgetattr(fd, &modes) == 0 && (modes.c_lflag & ICANON) != 0;
  if (fd >= 0) close(fd);
  return line_mode;
}

// The editor takes the terminal out of line mode before it draws, and what
// is typed from then on is its own; with the output elsewhere the question
// may reach the screen a moment before.
void WaitForTheEditor(const TerminalSession& terminal) {
  const std::string tty = terminal.PaneTty();
  terminal.WaitFor([&](const Screen&) { return !InLineMode(tty); }, "the editor");
}

// Answer, once the editor reads the answer.
void AnswerTheEditor(TerminalSession& terminal, const std::string& question,
                     const std::string& answer) {
  terminal.WaitForLastRow(question);
  WaitForTheEditor(terminal);
  terminal.Type(answer);
  terminal.Press({"Enter"});
}

const std::string kExitWarning =
    "Список изменён и не сохранён; ещё раз exit, чтобы выйти без сохранения";

using AnswerFunction = void (*)(TerminalSession&, const std::string&, const std::string&);

// "add" with every question answered, the name typed as "Мсква" and put
// right inside the line.
void AddMoscowMendingTheName(TerminalSession& terminal, AnswerFunction answer) {
  answer(terminal, ">", "add");
  terminal.WaitForLastRow("Введите название города:");
  WaitForTheEditor(terminal);
  terminal.Type("Мсква");
  terminal.Press({"Left", "Left", "Left", "Left"});
  terminal.Type("о");
  terminal.Press({"Enter"});
  answer(terminal, "Введите телефонный код:", "495");
  answer(terminal, "Введите год основания:", "1147");
  answer(terminal, "Введите численность населения (тыс. чел.):", "12655");
  answer(terminal, "Введите площадь (кв.км):", "2561.5");
}

// What AddMoscowMendingTheName leaves on the screen.
const Screen kMoscowAdded = {">add",
                             "Добавление нового города в список",
                             "Введите название города: Москва",
                             "Введите телефонный код: 495",
                             "Введите год основания: 1147",
                             "Введите численность населения (тыс. чел.): 12655",
                             "Введите площадь (кв.км): 2561.5"};

// Moscow's block in a listing, with `decimals` before the decimals.
Screen MoscowShown(const std::string& decimals) {
  return {"1. Москва",
          "  Тел.код: 495",
          "  Основан в: 1147г.",
          "  Население: 12655 тыс.чел.",
          "  Площадь: 2561" + decimals + "50 кв.км",
          "  Плотность населения: 4940" + decimals + "46 чел./кв.км",
          ""};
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
    AddMoscowMendingTheName(terminal, Answer);
    Answer(terminal, ">", "print");
    const Screen expected =
        Rows({kBannerRows, kMoscowAdded, {">print"}, MoscowShown(c.decimals), {">"}});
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
  const Screen listed_again = {">ex", "exit    export", ">ex"};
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

// The shell's prompt in tests that start the program from a shell.
const std::vector<std::string> kShellEnvironment = {"LC_ALL=C.UTF-8", "PS1=$ "};

// The program's path as the shell's command line takes it.
std::string ProgramForTheShell() {
  // Appended, not `"'" + std::string&&`: g++ 12 -O3 -Wrestrict false positive (GCC bug 105329).
  return std::string("'").append(TARVILA_BINARY).append("'");
}

// A terminal type the system does not describe, or none, still gives a
// session whose screen holds only the program's own words.
TEST_F(TerminalSessionTest, UnknownTerminalTypeGivesAQuietWorkingSession) {
  for (const char* type : {"no-such-terminal", ""}) {
    SCOPED_TRACE(std::string("TERM=") + type);
    TerminalSession terminal(
        {.command = std::string("TERM='") + type + "' exec " + ProgramForTheShell()});
    terminal.WaitForLastRow(">");
    // The line is still edited inside.
    terminal.Type("hlp");
    terminal.Press({"Left", "Left"});
    terminal.Type("e");
    terminal.Press({"Enter"});
    const Screen expected = Rows({kBannerRows, {">help"}, kHelpRows, {">"}});
    EXPECT_EQ(terminal.WaitFor([&](const Screen& s) { return s == expected; }, "the help"),
              expected);
  }
}

// Answers every question of "add" at the prompt.
void AddTver(TerminalSession& terminal, AnswerFunction answer = Answer) {
  answer(terminal, ">", "add");
  answer(terminal, "Введите название города:", "Тверь");
  answer(terminal, "Введите телефонный код:", "4822");
  answer(terminal, "Введите год основания:", "1135");
  answer(terminal, "Введите численность населения (тыс. чел.):", "424");
  answer(terminal, "Введите площадь (кв.км):", "152");
}

TEST_F(TerminalSessionTest, ExitLeavesTheTerminalAsItWasAndCtrlCEndsARedirectedRun) {
  TerminalSession terminal({.environment = kShellEnvironment, .command = "dash"});
  const std::string program = ProgramForTheShell();
  Answer(terminal, "$", "stty -g > before; " + program);
  Answer(terminal, ">", "exit");
  Answer(terminal, "$", "stty -g > after");
  terminal.WaitFor(
      [](const Screen& s) {
        return s.size() >= 2 && s.back() == "$" && s[s.size() - 2] == "$ stty -g > after";
      },
      "stty to finish");
  const auto before = test::ReadFile(terminal.directory() + "/before");
  const auto after = test::ReadFile(terminal.directory() + "/after");
  ASSERT_TRUE(before && after);
  EXPECT_NE(*before, "");
  EXPECT_EQ(*after, *before);
  // With its input redirected the program is a filter: Ctrl+C ends it.
  Answer(terminal, "$", "sleep 30 | " + program + " > out");
  terminal.WaitFor([](const Screen& s) { return s.back().ends_with("> out"); }, "the program");
  terminal.Press({"C-c"});
  terminal.WaitForLastRow("$");
}

// At the prompt Ctrl+C drops the line, marked "^C"; at any question it
// gives the whole command up, which then changes nothing.
TEST_F(TerminalSessionTest, CtrlCDropsTheTypedLineOrLeavesTheCommand) {
  TerminalSession terminal;
  terminal.WaitForLastRow(">");
  WaitForTheEditor(terminal);
  terminal.Type("hel");
  // Shown, so read: Ctrl+C throws away what the terminal still holds unread.
  terminal.WaitForLastRow(">hel");
  terminal.Press({"C-c"});
  const Screen at_command = {">hel^C", ">"};
  EXPECT_EQ(WaitForTail(terminal, at_command), at_command);
  Answer(terminal, ">", "add");
  terminal.WaitForLastRow("Введите название города:");
  terminal.Type("Мос");
  terminal.WaitForLastRow("Введите название города: Мос");
  terminal.Press({"C-c"});
  const Screen at_name = {"Введите название города: Мос^C", ">"};
  EXPECT_EQ(WaitForTail(terminal, at_name), at_name);
  Answer(terminal, ">", "add");
  Answer(terminal, "Введите название города:", "Тверь");
  Answer(terminal, "Введите телефонный код:", "4822");
  Answer(terminal, "Введите год основания:", "1135");
  // A number question, after four answers: still no city.
  terminal.WaitForLastRow("Введите численность населения (тыс. чел.):");
  terminal.Type("4");
  terminal.WaitForLastRow("Введите численность населения (тыс. чел.): 4");
  terminal.Press({"C-c"});
  terminal.WaitForLastRow(">");
  Answer(terminal, ">", "clear");
  terminal.WaitForLastRow("Вы уверены, что хотите очистить базу данных (да/нет)?");
  terminal.Press({"C-c"});
  terminal.WaitForLastRow(">");
  Answer(terminal, ">", "print");
  const Screen empty = {">print", "Список городов пуст!", ">"};
  EXPECT_EQ(WaitForTail(terminal, empty), empty);
}

// On a terminal the first "exit" after an unsaved change warns; the next one
// right after leaves. A saved list leaves at once.
TEST_F(TerminalSessionTest, ExitWarnsOnceOfAnUnsavedList) {
  TerminalSession terminal({.environment = kShellEnvironment, .command = "dash"});
  const std::string program = ProgramForTheShell();
  Answer(terminal, "$", program);
  AddTver(terminal);
  Answer(terminal, ">", "exit");
  const Screen warned = {">exit", kExitWarning, ">"};
  EXPECT_EQ(WaitForTail(terminal, warned), warned);
  // Another command in between: the next "exit" warns again.
  Answer(terminal, ">", "help");
  WaitForTail(terminal, {kHelpRows.back(), ">"});
  Answer(terminal, ">", "exit");
  EXPECT_EQ(WaitForTail(terminal, warned), warned);
  Answer(terminal, ">", "exit");
  terminal.WaitForLastRow("$");
  // Saved, nothing to lose.
  Answer(terminal, "$", program);
  AddTver(terminal);
  Answer(terminal, ">", "save");
  WaitForTail(terminal, {"База данных сохранена в файл City.dat", ">"});
  Answer(terminal, ">", "exit");
  terminal.WaitForLastRow("$");
}

// On a terminal "read" over an unsaved change warns once, as "exit" does;
// the next one right after loads the file, and nothing is left unsaved.
TEST_F(TerminalSessionTest, ReadWarnsOnceOfAnUnsavedList) {
  TerminalSession terminal({.environment = kShellEnvironment, .command = "dash"});
  Answer(terminal, "$", ProgramForTheShell());
  AddTver(terminal);
  Answer(terminal, ">", "save");
  WaitForTail(terminal, {"База данных сохранена в файл City.dat", ">"});
  AddTver(terminal);
  Answer(terminal, ">", "read");
  const Screen warned = {
      ">read", "Список изменён и не сохранён; ещё раз read, чтобы загрузить без сохранения", ">"};
  EXPECT_EQ(WaitForTail(terminal, warned), warned);
  Answer(terminal, ">", "read");
  const Screen loaded = {">read", "База данных загружена из файла City.dat", ">"};
  EXPECT_EQ(WaitForTail(terminal, loaded), loaded);
  Answer(terminal, ">", "exit");
  terminal.WaitForLastRow("$");
}

// The number of the city whose block ends just above the prompt.
int LastCityShown(const Screen& screen) {
  if (screen.size() < 8 || screen.back() != ">" || screen[screen.size() - 2] != "") return -1;
  const std::string& first_row = screen[screen.size() - 8];
  int number = 0;
  const auto [end, error] =
      std::from_chars(first_row.data(), first_row.data() + first_row.size(), number);
  return error == std::errc() && std::string_view(end).starts_with(". c") ? number : -1;
}

// A save over what another program wrote since this session read the file
// asks first; "нет" keeps the other program's file, "да" saves.
TEST_F(TerminalSessionTest, SaveAsksBeforeWritingOverAnotherProgramsChanges) {
  TerminalSession terminal;
  const std::string path = terminal.directory() + "/City.dat";
  const std::string theirs = NumberedCities(3);
  test::WriteFile(path, NumberedCities(2));
  Answer(terminal, ">", "read");
  WaitForTail(terminal, {"База данных загружена из файла City.dat", ">"});
  test::WriteFile(path, theirs);
  const std::string question =
      "Файл City.dat изменён другой программой после чтения; всё равно сохранить? (да/нет)";
  const Screen asked = {">save", question};
  Answer(terminal, ">", "save");
  EXPECT_EQ(WaitForTail(terminal, asked), asked);
  Answer(terminal, question, "нет");
  terminal.WaitForLastRow(">");
  EXPECT_EQ(test::ReadFile(path), theirs);
  Answer(terminal, ">", "save");
  EXPECT_EQ(WaitForTail(terminal, asked), asked);
  Answer(terminal, question, "да");
  WaitForTail(terminal, {"База данных сохранена в файл City.dat", ">"});
  EXPECT_EQ(test::ReadFile(path), NumberedCities(2));
}

// With paging turned off the listing is written straight to the terminal.
TEST_F(TerminalSessionTest, CtrlCStopsAListingAtTheEndOfACityAndKeepsTheList) {
  constexpr int kCities = 20'000;
  TerminalSession terminal({.environment = {"LC_ALL=C.UTF-8", "TARVILA_PAGER="}});
  test::WriteFile(terminal.directory() + "/City.dat", NumberedCities(kCities));
  Answer(terminal, ">", "read");
  WaitForTail(terminal, {"База данных загружена из файла City.dat", ">"});
  terminal.Type("print");
  terminal.Press({"Enter"});
  terminal.WaitFor([](const Screen& s) { return s.size() > 20 && s.back() != ">print"; },
                   "the listing");
  terminal.Press({"C-c"});
  const Screen stopped =
      terminal.WaitFor([](const Screen& s) { return LastCityShown(s) > 0; }, "the listing to stop");
  EXPECT_LT(LastCityShown(stopped), kCities) << "the listing ended before Ctrl+C";
  EXPECT_EQ(terminal.PaneCommand(), "tarvila");
  // The whole list is still there.
  terminal.Type("print");
  terminal.Press({"Enter"});
  terminal.WaitFor([](const Screen& s) { return LastCityShown(s) == kCities; }, "every city");
}

// The editor hands the terminal back to line mode once it has the line, and
// the command runs.
void WaitForTheCommand(const TerminalSession& terminal) {
  const std::string tty = terminal.PaneTty();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!InLineMode(tty) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// ---- a user at the terminal, the output elsewhere ----

// `tarvila | tee -i log`: the user edits the line, recalls commands and is
// warned before unsaved cities are lost, as with no pipe; the screen shows
// each prompt once, and the pipe gets exactly what a script's session of the
// commands that went ahead gets.
TEST_F(TerminalSessionTest, APipedOutputKeepsTheEditorTheWarningsAndItsBytes) {
  // Tall enough for the whole session.
  TerminalSession terminal({.environment = kShellEnvironment, .command = "dash", .height = 40});
  Answer(terminal, "$", ProgramForTheShell() + " | tee -i log");
  AddMoscowMendingTheName(terminal, AnswerTheEditor);
  AnswerTheEditor(terminal, ">", "print");
  terminal.WaitFor([](const Screen& s) { return s.size() > 2 && s[s.size() - 2] == ""; },
                   "the listing");
  WaitForTheEditor(terminal);
  terminal.Press({"Up"});
  terminal.WaitForLastRow(">print");
  terminal.Press({"Enter"});
  AnswerTheEditor(terminal, ">", "exit");
  const Screen warned = {">exit", kExitWarning, ">"};
  EXPECT_EQ(WaitForTail(terminal, warned), warned);
  AnswerTheEditor(terminal, ">", "exit");
  terminal.WaitForLastRow("$");
  const Screen session = Rows({
      kBannerRows,
      kMoscowAdded,
      {">print"},
      MoscowShown("."),
      {">print"},
      MoscowShown("."),
      {">exit", kExitWarning, ">exit", "$"},
  });
  EXPECT_EQ(Tail(terminal.Capture(), session.size()), session);
  const RunResult piped =
      RunTarvila({.input = "add\nМосква\n495\n1147\n12655\n2561.5\nprint\nprint\nexit\n"});
  EXPECT_EQ(test::ReadFile(terminal.directory() + "/log"), piped.output);
}

// Ctrl+C at a question of a piped session gives the command up and keeps
// the program and its list, as on the terminal alone.
TEST_F(TerminalSessionTest, CtrlCAtAQuestionOfAPipedSessionGivesTheCommandUp) {
  TerminalSession terminal({.environment = kShellEnvironment, .command = "dash"});
  Answer(terminal, "$", ProgramForTheShell() + " | tee -i log");
  AddTver(terminal, AnswerTheEditor);
  AnswerTheEditor(terminal, ">", "add");
  AnswerTheEditor(terminal, "Введите название города:", "Тула");
  terminal.WaitForLastRow("Введите телефонный код:");
  WaitForTheEditor(terminal);
  terminal.Type("48");
  terminal.WaitForLastRow("Введите телефонный код: 48");
  terminal.Press({"C-c"});
  const Screen dropped = {"Введите телефонный код: 48^C", ">"};
  EXPECT_EQ(WaitForTail(terminal, dropped), dropped);
  AnswerTheEditor(terminal, ">", "print");
  const Screen one_city = {">print",
                           "1. Тверь",
                           "  Тел.код: 4822",
                           "  Основан в: 1135г.",
                           "  Население: 424 тыс.чел.",
                           "  Площадь: 152.00 кв.км",
                           "  Плотность населения: 2789.47 чел./кв.км",
                           "",
                           ">"};
  EXPECT_EQ(WaitForTail(terminal, one_city), one_city);
  AnswerTheEditor(terminal, ">", "exit");
  EXPECT_EQ(WaitForTail(terminal, {kExitWarning, ">"}), Screen({kExitWarning, ">"}));
}

// `tarvila > out.txt`: the terminal shows the prompts as the line is edited
// there, the warnings and the save's question, and nothing else of the
// output, which the file holds exactly as a script's session gives it.
TEST_F(TerminalSessionTest, OutputToAFileLeavesTheUsersPartOnTheTerminal) {
  TerminalSession terminal({.environment = kShellEnvironment, .command = "dash"});
  const std::string path = terminal.directory() + "/City.dat";
  test::WriteFile(path, NumberedCities(2));
  Answer(terminal, "$", "stty -g > before; " + ProgramForTheShell() + " > out.txt");
  terminal.WaitForLastRow(">");
  WaitForTheEditor(terminal);
  // The end-of-input key is an empty command, which the file shows; the
  // terminal starts the next prompt on a row of its own.
  terminal.Press({"C-d"});
  AnswerTheEditor(terminal, ">", "read");
  // The next prompt, not the one the command was typed at: the read is done.
  WaitForTail(terminal, {">read", ">"});
  test::WriteFile(path, NumberedCities(3));
  const std::string question =
      "Файл City.dat изменён другой программой после чтения; всё равно сохранить? (да/нет)";
  AnswerTheEditor(terminal, ">", "save");
  AnswerTheEditor(terminal, question, "нет");
  AddTver(terminal, AnswerTheEditor);
  AnswerTheEditor(terminal, ">", "exit");
  terminal.WaitForLastRow(">");
  WaitForTheEditor(terminal);
  terminal.Press({"Up"});
  terminal.WaitForLastRow(">exit");
  terminal.Press({"Enter"});
  Answer(terminal, "$", "stty -g > after");
  terminal.WaitForLastRow("$");
  const Screen session = {">",
                          ">read",
                          ">save",
                          question,
                          "нет",
                          ">add",
                          "Введите название города: Тверь",
                          "Введите телефонный код: 4822",
                          "Введите год основания: 1135",
                          "Введите численность населения (тыс. чел.): 424",
                          "Введите площадь (кв.км): 152",
                          ">exit",
                          kExitWarning,
                          ">exit",
                          "$ stty -g > after",
                          "$"};
  EXPECT_EQ(Tail(terminal.Capture(), session.size()), session);
  EXPECT_EQ(test::ReadFile(path), NumberedCities(3));
  EXPECT_EQ(test::ReadFile(terminal.directory() + "/after"),
            test::ReadFile(terminal.directory() + "/before"));
  const ScratchDirectory scripted;
  test::WriteFile(scripted / "City.dat", NumberedCities(2));
  const RunResult piped = RunTarvila({.input = "\nread\nadd\nТверь\n4822\n1135\n424\n152\nexit\n",
                                      .working_directory = scripted.path()});
  EXPECT_EQ(test::ReadFile(terminal.directory() + "/out.txt"), piped.output);
}

// Another program keeps City.dat locked: the command waits until Ctrl+C,
// which ends the wait with the command's line and why, the list kept.
TEST_F(TerminalSessionTest, CtrlCEndsTheWaitForAnotherProgramsLock) {
  struct Case {
    const char* what;
    int lock;
    const char* command;
    const char* line;
  };
  const std::vector<Case> cases = {
      {"a save while another reads", LOCK_SH, "save", "Ошибка записи в файл!"},
      {"a load while another saves", LOCK_EX, "read", "Ошибка чтения файла!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TerminalSession terminal;
    const std::string path = terminal.directory() + "/City.dat";
    test::WriteFile(path, NumberedCities(2));
    Answer(terminal, ">", "read");
    WaitForTail(terminal, {"База данных загружена из файла City.dat", ">"});
    const int other = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    ASSERT_EQ(flock(other, c.lock), 0);
    Answer(terminal, ">", c.command);
    WaitForTheCommand(terminal);
    terminal.Press({"C-c"});
    const Screen ended = {">" + std::string(c.command), c.line,
                          "tarvila: City.dat: файл занят другой программой", ">"};
    EXPECT_EQ(WaitForTail(terminal, ended), ended);
    close(other);
    EXPECT_EQ(test::ReadFile(path), NumberedCities(2));
    Answer(terminal, ">", "print");
    terminal.WaitFor([](const Screen& s) { return LastCityShown(s) == 2; }, "both cities");
  }
}

TEST_F(TerminalSessionTest, CtrlCDuringASaveWaitsForItAndThenDoesNothing) {
  // Large enough that the key comes while the file is written.
  const std::string database = NumberedCities(1'000'000);
  TerminalSession terminal;
  test::WriteFile(terminal.directory() + "/City.dat", database);
  Answer(terminal, ">", "read");
  WaitForTail(terminal, {"База данных загружена из файла City.dat", ">"});
  terminal.Type("save");
  terminal.Press({"Enter"});
  WaitForTheCommand(terminal);
  terminal.Press({"C-c"});
  // Should the key come late, at the next prompt, that prompt is asked again
  // after "^C".
  const Screen saved = {">save", "База данных сохранена в файл City.dat"};
  terminal.WaitFor(
      [&](const Screen& s) {
        return !s.empty() && s.back() == ">" &&
               std::search(s.begin(), s.end(), saved.begin(), saved.end()) != s.end();
      },
      "the save to finish");
  EXPECT_TRUE(test::ReadFile(terminal.directory() + "/City.dat") == database);
  // The key left nothing behind for the next line.
  Answer(terminal, ">", "help");
  const Screen help = Rows({{">help"}, kHelpRows, {">"}});
  EXPECT_EQ(WaitForTail(terminal, help), help);
}

TEST_F(TerminalSessionTest, ARestartRecallsThePreviousRunsCommands) {
  TerminalSession terminal({.environment = kShellEnvironment, .command = "dash"});
  const std::string program = ProgramForTheShell();
  Answer(terminal, "$", program);
  Answer(terminal, ">", "help");
  WaitForTail(terminal, {kHelpRows.back(), ">"});
  Answer(terminal, ">", "exit");
  Answer(terminal, "$", program);
  terminal.WaitForLastRow(">");
  terminal.Press({"Up"});
  terminal.WaitForLastRow(">exit");
  terminal.Press({"Up"});
  terminal.WaitForLastRow(">help");
  const std::string path = terminal.directory() + "/.local/state/tarvila/history";
  EXPECT_EQ(test::ReadFile(path), "help\nexit\n");
  struct stat status {};
  ASSERT_EQ(stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0600u);
}

TEST_F(TerminalSessionTest, AFolderInPlaceOfTheHistoryFileChangesNothingOnTheScreen) {
  test::ScratchDirectory state;
  ASSERT_EQ(mkdir((state / "tarvila").c_str(), 0700), 0);
  ASSERT_EQ(mkdir((state / "tarvila/history").c_str(), 0700), 0);
  TerminalSession terminal({.environment = {"LC_ALL=C.UTF-8", "XDG_STATE_HOME=" + state.path()}});
  Answer(terminal, ">", "help");
  terminal.WaitForLastRow(">");
  terminal.Press({"Up"});
  const Screen expected = Rows({kBannerRows, {">help"}, kHelpRows, {">help"}});
  EXPECT_EQ(terminal.WaitFor([&](const Screen& s) { return s == expected; }, "the session"),
            expected);
  EXPECT_TRUE(state.Entries() == std::vector<std::string>{"tarvila"});
}

TEST_F(TerminalSessionTest, AHistoryFileLockedByAnotherProgramHoldsNoCommandLineUp) {
  test::ScratchDirectory state;
  ASSERT_EQ(mkdir((state / "tarvila").c_str(), 0700), 0);
  const std::string path = state / "tarvila/history";
  test::WriteFile(path, "print\n");
  const int holder = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  TerminalSession terminal({.environment = {"LC_ALL=C.UTF-8", "XDG_STATE_HOME=" + state.path()}});
  const std::string busy = "tarvila: история: файл занят другой программой";
  Answer(terminal, ">", "help");
  WaitForTail(terminal, Rows({{">help", busy}, kHelpRows, {">"}}));
  // Said once; each command line still gets its answer.
  Answer(terminal, ">", "?");
  const Screen screen = WaitForTail(terminal, Rows({{">?"}, kHelpRows, {">"}}));
  EXPECT_EQ(std::count(screen.begin(), screen.end(), busy), 0);
  close(holder);
  // The commands the lock kept out go with the next write.
  Answer(terminal, ">", "help");
  WaitForTail(terminal, Rows({{">help"}, kHelpRows, {">"}}));
  EXPECT_EQ(test::ReadFile(path), "print\nhelp\n?\nhelp\n");
}

// The superuser working with a user's HOME (sudo -E) keeps that user's
// history for them, and follows no link the user planted there.
TEST_F(TerminalSessionTest, TheSuperuserKeepsTheHistoryOfAUsersHomeWithTheUsersRights) {
  if (geteuid() != 0) GTEST_SKIP() << "working in another user's home needs root";
  test::ScratchDirectory scratch;
  const std::string home = scratch / "home";
  MakeHomeOfAnotherUser(home);
  const std::string state = home + "/.local/state";
  {
    TerminalSession terminal({.environment = {"LC_ALL=C.UTF-8", "XDG_STATE_HOME=" + state}});
    Answer(terminal, ">", "help");
    WaitForTail(terminal, {kHelpRows.back(), ">"});
  }
  const std::string path = state + "/tarvila/history";
  EXPECT_EQ(test::ReadFile(path), "help\n");
  struct stat status {};
  ASSERT_EQ(stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_uid, kUser);

  // The user's folder of the history now leads to one of the superuser's.
  const std::string system = scratch / "system";
  ASSERT_EQ(mkdir(system.c_str(), 0755), 0);
  ASSERT_EQ(unlink(path.c_str()), 0);
  ASSERT_EQ(rmdir((state + "/tarvila").c_str()), 0);
  ASSERT_EQ(symlink(system.c_str(), (state + "/tarvila").c_str()), 0);
  ASSERT_EQ(lchown((state + "/tarvila").c_str(), kUser, kGroup), 0);
  TerminalSession terminal({.environment = {"LC_ALL=C.UTF-8", "XDG_STATE_HOME=" + state}});
  Answer(terminal, ">", "help");
  WaitForTail(terminal, {kHelpRows.back(), ">"});
  Answer(terminal, ">", "?");
  WaitForTail(terminal, Rows({{">?"}, kHelpRows, {">"}}));
  EXPECT_EQ(test::ReadFile(system + "/history"), std::nullopt);
}

TEST_F(TerminalSessionTest, TabCompletesFileNamesAtTheExportQuestionAndNothingElsewhere) {
  TerminalSession terminal;
  test::WriteFile(terminal.directory() + "/cities-2026.txt", "");
  test::WriteFile(terminal.directory() + "/cities-2027.txt", "");
  ASSERT_EQ(mkdir((terminal.directory() + "/reports").c_str(), 0700), 0);
  Answer(terminal, ">", "export");
  terminal.WaitForLastRow("Введите имя файла для экспорта:");
  terminal.Type("rep");
  terminal.Press({"Tab"});
  terminal.WaitForLastRow("reports/");
  terminal.Press({"C-u"});
  terminal.Type("cit");
  terminal.Press({"Tab"});
  terminal.WaitForLastRow("cities-202");
  // As in bash: a Tab that can add nothing more lists the candidates.
  terminal.Press({"Tab"});
  const Screen listed = {"cities-202", "cities-2026.txt  cities-2027.txt", "cities-202"};
  EXPECT_EQ(WaitForTail(terminal, listed), listed);
  terminal.Type("6");
  terminal.Press({"Tab", "Enter"});
  terminal.WaitForLastRow(">");
  Answer(terminal, ">", "add");
  Answer(terminal, "Введите название города:", "Тверь");
  terminal.WaitForLastRow("Введите телефонный код:");
  terminal.Type("48");
  terminal.Press({"Tab"});
  terminal.Type("22");
  terminal.Press({"Enter"});
  Answer(terminal, "Введите год основания:", "1135");
  Answer(terminal, "Введите численность населения (тыс. чел.):", "416");
  Answer(terminal, "Введите площадь (кв.км):", "152");
  terminal.WaitForLastRow(">");
  const Screen screen = terminal.Capture();
  EXPECT_THAT(screen, ::testing::Contains("База данных экспортирована в файл cities-2026.txt"));
  EXPECT_THAT(screen, ::testing::Contains("Введите телефонный код: 4822"));
  Answer(terminal, ">", "print");
  terminal.WaitFor(
      [](const Screen& s) { return s.size() > 7 && s[s.size() - 7] == "  Тел.код: 4822"; },
      "the city with its code whole");
}

// "~/" is the home folder at the export question, for Tab as for the file:
// taken as it stands, it would name a folder "~" that is not there.
TEST_F(TerminalSessionTest, TabCompletesAfterATildeAndSlashInTheHomeFolder) {
  TerminalSession terminal;  // whose HOME is its working folder
  test::WriteFile(terminal.directory() + "/notes-2026.txt", "old");
  Answer(terminal, ">", "export");
  terminal.WaitForLastRow("Введите имя файла для экспорта:");
  terminal.Type("~/no");
  terminal.Press({"Tab"});
  terminal.WaitForLastRow("~/notes-2026.txt");
  terminal.Press({"Enter"});
  WaitForTail(terminal, {"База данных экспортирована в файл ~/notes-2026.txt", ">"});
  EXPECT_EQ(test::ReadFile(terminal.directory() + "/notes-2026.txt"), "");
}

TEST_F(TerminalSessionTest, FileNameCompletionOffersNoNameWithAControlCharacter) {
  TerminalSession terminal;
  const std::string database = Record("Tver", 4822, 1135, 416, 152.0);
  test::WriteFile(terminal.directory() + "/City.dat", database);
  ASSERT_EQ(mkdir((terminal.directory() + "/downloads").c_str(), 0700), 0);
  // Inserted whole, the line feeds would answer the questions that follow.
  test::WriteFile(terminal.directory() + "/downloads/report\nclear\nда\nsave", "");
  // Listed raw, the sequence would retitle the window; C1 CSI and DEL besides.
  test::WriteFile(terminal.directory() + "/downloads/rep\x1b]2;owned\x07", "");
  test::WriteFile(terminal.directory() + "/downloads/rep\u009b2J", "");
  test::WriteFile(terminal.directory() + "/downloads/rep\x7f", "");
  test::WriteFile(terminal.directory() + "/downloads/report.txt", "");
  test::WriteFile(terminal.directory() + "/downloads/repo.txt", "");
  const std::string title = terminal.PaneTitle();
  Answer(terminal, ">", "export");
  terminal.WaitForLastRow("Введите имя файла для экспорта:");
  terminal.Type("downloads/r");
  terminal.Press({"Tab"});
  terminal.WaitForLastRow("downloads/repo");
  terminal.Press({"Tab"});
  const Screen listed = {"downloads/repo", "repo.txt    report.txt", "downloads/repo"};
  EXPECT_EQ(WaitForTail(terminal, listed), listed);
  EXPECT_EQ(terminal.PaneTitle(), title);
  terminal.Type("r");
  terminal.Press({"Tab"});
  terminal.WaitForLastRow("downloads/report.txt");
  terminal.Press({"Enter"});
  terminal.WaitForLastRow(">");
  EXPECT_THAT(terminal.Capture(),
              ::testing::Contains("База данных экспортирована в файл downloads/report.txt"));
  EXPECT_TRUE(test::ReadFile(terminal.directory() + "/City.dat") == database);
}

TEST_F(TerminalSessionTest, ALineFeedInsertedInTheLineKeepsItOneAnswer) {
  // A key that types Ctrl+V and a line feed, which the terminal itself never
  // passes on: Ctrl+V inserts it into the line as it is. Ctrl+Z the same way.
  test::ScratchDirectory settings;
  test::WriteFile(settings / "editrc", "bind -s ^X report^V^Jsave^V^Zsave\n");
  TerminalSession terminal({.environment = {"LC_ALL=C.UTF-8", "EDITRC=" + (settings / "editrc")}});
  const std::string database = Record("Tver", 4822, 1135, 416, 152.0);
  test::WriteFile(terminal.directory() + "/City.dat", database);
  Answer(terminal, ">", "export");
  terminal.WaitForLastRow("Введите имя файла для экспорта:");
  // Split at either, the line would make "save" a command that empties City.dat.
  terminal.Press({"C-x", "Enter"});
  terminal.WaitForLastRow(">");
  const std::string name = "report\uFFFDsave\uFFFDsave";
  EXPECT_THAT(terminal.Capture(), ::testing::Contains("База данных экспортирована в файл " + name));
  struct stat status {};
  EXPECT_EQ(stat((terminal.directory() + "/" + name).c_str(), &status), 0);
  EXPECT_TRUE(test::ReadFile(terminal.directory() + "/City.dat") == database);
}

TEST_F(TerminalSessionTest, WordKeysMoveByWordInEveryTerminalsSequence) {
  struct Key {
    const char* what;
    const char* bytes;
    const char* row;  // after "X" is typed at the new place
  };
  const Key keys[] = {
      {"Ctrl+Left, xterm and GNOME Terminal and tmux", "\x1b[1;5D", ">abc Xdef"},
      {"Alt+Left, the same terminals", "\x1b[1;3D", ">abc Xdef"},
      {"Ctrl+Left, rxvt", "\x1bOd", ">abc Xdef"},
      {"Alt+Left, rxvt", "\x1b\x1b[D", ">abc Xdef"},
      {"Ctrl+Left, older xterm", "\x1b[5D", ">abc Xdef"},
      {"Ctrl+Right, xterm", "\x1b[1;5C", ">abcX def"},
      {"Alt+Right, xterm", "\x1b[1;3C", ">abcX def"},
      {"Ctrl+Right, rxvt", "\x1bOc", ">abcX def"},
  };
  TerminalSession terminal;
  terminal.WaitForLastRow(">");
  for (const Key& key : keys) {
    SCOPED_TRACE(key.what);
    terminal.Press({"C-u"});
    terminal.Type("abc def");
    // Right moves from the start of the line, Left from its end.
    if (std::string_view(key.row).starts_with(">abcX")) terminal.Press({"Home"});
    terminal.Type(key.bytes);
    terminal.Type("X");
    terminal.WaitForLastRow(key.row);
  }
  // tmux's own names for the keys.
  terminal.Press({"C-u"});
  terminal.Type("abc def ghi");
  terminal.Press({"C-Left", "M-Left"});
  terminal.Type("X");
  terminal.WaitForLastRow(">abc Xdef ghi");
}

TEST_F(TerminalSessionTest, TheUsersEditrcSwitchesToViMode) {
  test::ScratchDirectory settings;
  test::WriteFile(settings / "editrc", "bind -v\n");
  struct Case {
    const char* what;
    TerminalOptions options;
  };
  const Case cases[] = {
      {"~/.editrc", {.environment = kShellEnvironment, .command = "dash"}},
      {"$EDITRC", {.environment = {"LC_ALL=C.UTF-8", "EDITRC=" + (settings / "editrc")}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TerminalSession terminal(c.options);
    if (!c.options.command.empty()) {
      Answer(terminal, "$", "echo 'bind -v' > .editrc; exec '" + std::string(TARVILA_BINARY) + "'");
    }
    terminal.WaitForLastRow(">");
    terminal.Type("help");
    // Escape to the command mode, to the start, delete a character.
    terminal.Press({"Escape"});
    terminal.Type("0x");
    terminal.WaitForLastRow(">elp");
  }
}

// A session whose editrc holds `settings`, the last of which turns on vi
// mode, starts and takes them: Escape, then 0x, deletes the line's first
// character.
void ExpectViModeAfterTheSettings(const std::string& settings_text) {
  test::ScratchDirectory settings;
  test::WriteFile(settings / "editrc", settings_text);
  TerminalSession terminal({.environment = {"LC_ALL=C.UTF-8", "EDITRC=" + (settings / "editrc")}});
  terminal.WaitForLastRow(">");
  terminal.Type("help");
  terminal.Press({"Escape"});
  terminal.Type("0x");
  terminal.WaitForLastRow(">elp");
}

TEST_F(TerminalSessionTest, LinesOfTheEditrcTooLongForTheLibraryAreSkipped) {
  // Each of the long lines overran the library's stack at the start.
  ExpectViModeAfterTheSettings("bind -s x \"" + std::string(4000, 'a') + "\"\n" + "bind " +
                               std::string(4000, 'b') + "\n" + "bind -s y \"" +
                               std::string(1200, 'c') + "\"\n" + "bind -v\n");
}

TEST_F(TerminalSessionTest, TheEditrcGivesTheLibraryNoTerminalSizeItCannotUse) {
  // Each of the sizes held the start up while the library took gigabytes.
  ExpectViModeAfterTheSettings(
      "settc li 99999999999\nsettc co 99999999999\ntarvila:settc li 9999999\n"
      "settc co 0\nbind -v\n");
}

// The superuser with a user's HOME reads the user's settings with the user's
// rights: a link the user planted to a file of the superuser's is not read.
TEST_F(TerminalSessionTest, TheSuperuserReadsAUsersEditrcWithTheUsersRights) {
  if (geteuid() != 0) GTEST_SKIP() << "working in another user's home needs root";
  test::ScratchDirectory scratch;
  const std::string home = scratch / "home";
  MakeHomeOfAnotherUser(home);
  const std::string editrc = home + "/.editrc";
  const std::string settings = "bind -s x y\n";
  struct Case {
    const char* what;
    bool linked;        // to a file of the superuser's alone
    const char* shown;  // after typing x
  };
  for (const Case& c : {Case{"the user's own file", false, ">y"},
                        Case{"a link to the superuser's file", true, ">x"}}) {
    if (c.linked) {
      const std::string own = scratch / "rootrc";
      test::WriteFile(own, settings);
      ASSERT_EQ(chmod(own.c_str(), 0600), 0);
      ASSERT_EQ(symlink(own.c_str(), editrc.c_str()), 0);
      ASSERT_EQ(lchown(editrc.c_str(), kUser, kGroup), 0);
    } else {
      test::WriteFile(editrc, settings);
      ASSERT_EQ(chown(editrc.c_str(), kUser, kGroup), 0);
    }
    TerminalSession terminal({.environment = {"LC_ALL=C.UTF-8", "EDITRC=" + editrc}});
    terminal.WaitForLastRow(">");
    terminal.Type("x");
    EXPECT_EQ(terminal.WaitForLastRow(c.shown).back(), c.shown) << c.what;
    ASSERT_EQ(unlink(editrc.c_str()), 0);
  }
}

TEST_F(TerminalSessionTest, AnInvalidTypedByteBecomesAQuestionMarkInAName) {
  TerminalSession terminal;
  Answer(terminal, ">", "add");
  terminal.WaitForLastRow("Введите название города:");
  // "Köln" in Latin-1, which is no UTF-8.
  terminal.Press({"-H", "4b", "f6", "6c", "6e"});
  terminal.Press({"Enter"});
  Answer(terminal, "Введите телефонный код:", "221");
  Answer(terminal, "Введите год основания:", "50");
  Answer(terminal, "Введите численность населения (тыс. чел.):", "1084");
  Answer(terminal, "Введите площадь (кв.км):", "405");
  Answer(terminal, ">", "print");
  terminal.WaitFor([](const Screen& s) { return s.size() > 8 && s[s.size() - 8] == "1. K?ln"; },
                   "the name as a pipe stores it");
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

// What each terminal sends for Home, End, Insert, Delete, PgUp, PgDn and the
// function keys, plain and with Ctrl, Alt and Shift, and what bash (with
// Debian's /etc/inputrc) does with the key; where it does nothing or
// inserts the sequence's tail, the program does nothing. Each row starts on
// "abc def" with the cursor at its end (or at its start) and types "X".
TEST_F(TerminalSessionTest, EverySpecialKeyDoesWhatBashDoesOrNothing) {
  enum From { kEnd, kStart };
  struct Key {
    const char* what;
    const char* bytes;
    From from;
    const char* row;
  };
  const char* const kHome = ">Xabc def";      // bash: beginning-of-line
  const char* const kEndRow = ">abc defX";    // bash: end-of-line; and "nothing" from the end
  const char* const kStartRow = ">Xabc def";  // nothing, from the start
  const Key keys[] = {
      {"Home, xterm", "\x1b[H", kEnd, kHome},
      {"Home, xterm in application mode", "\x1bOH", kEnd, kHome},
      {"Home, PuTTY, the Linux console, screen, tmux", "\x1b[1~", kEnd, kHome},
      {"Home, rxvt", "\x1b[7~", kEnd, kHome},
      {"End, xterm", "\x1b[F", kStart, kEndRow},
      {"End, xterm in application mode", "\x1bOF", kStart, kEndRow},
      {"End, PuTTY, the Linux console, screen, tmux", "\x1b[4~", kStart, kEndRow},
      {"End, rxvt", "\x1b[8~", kStart, kEndRow},
      // bash: delete-char, kill-word.
      {"Delete", "\x1b[3~", kStart, ">Xbc def"},
      {"Ctrl+Delete, xterm, tmux", "\x1b[3;5~", kStart, ">X def"},
      {"Ctrl+Delete, rxvt", "\x1b[3^", kStart, ">X def"},
      // bash: nothing it binds; the tail of the sequence ends in the line.
      {"Ctrl+Home, xterm", "\x1b[1;5H", kStart, kStartRow},
      {"Shift+End, xterm", "\x1b[1;2F", kStart, kStartRow},
      {"Ctrl+Home, rxvt", "\x1b[7^", kStart, kStartRow},
      {"Shift+End, rxvt", "\x1b[8$", kStart, kStartRow},
      {"Ctrl+Shift+Home, rxvt", "\x1b[7@", kStart, kStartRow},
      {"Alt+Home, rxvt and PuTTY", "\x1b\x1b[1~", kStart, kStartRow},
      {"Shift+Delete, xterm", "\x1b[3;2~", kStart, kStartRow},
      {"Alt+Delete, xterm", "\x1b[3;3~", kStart, kStartRow},
      {"Shift+Delete, rxvt", "\x1b[3$", kStart, kStartRow},
      // bash: quoted-insert, which would put the next key's raw sequence in a name.
      {"Insert", "\x1b[2~", kEnd, kEndRow},
      {"Shift+Insert, rxvt", "\x1b[2$", kEnd, kEndRow},
      {"Ctrl+Insert, xterm", "\x1b[2;5~", kEnd, kEndRow},
      // bash: history-search-backward and -forward, which find nothing here.
      {"PgUp", "\x1b[5~", kEnd, kEndRow},
      {"PgDn", "\x1b[6~", kEnd, kEndRow},
      {"Ctrl+PgUp, xterm", "\x1b[5;5~", kEnd, kEndRow},
      {"Shift+PgDn, rxvt", "\x1b[6$", kEnd, kEndRow},
      // bash: none of the function keys.
      {"F1, xterm", "\x1bOP", kEnd, kEndRow},
      {"F1, PuTTY, rxvt", "\x1b[11~", kEnd, kEndRow},
      {"F1, the Linux console", "\x1b[[A", kEnd, kEndRow},
      {"F5, the Linux console", "\x1b[[E", kEnd, kEndRow},
      {"F5", "\x1b[15~", kEnd, kEndRow},
      {"F12", "\x1b[24~", kEnd, kEndRow},
      {"Ctrl+F1, xterm", "\x1b[1;5P", kEnd, kEndRow},
      {"Ctrl+F1, older xterm", "\x1bO5P", kEnd, kEndRow},
      {"Shift+F5, xterm", "\x1b[15;2~", kEnd, kEndRow},
      {"Ctrl+F5, rxvt", "\x1b[15^", kEnd, kEndRow},
      {"Shift+F12, rxvt", "\x1b[24$", kEnd, kEndRow},
      {"Alt+F12, rxvt", "\x1b\x1b[24~", kEnd, kEndRow},
      {"Shift+F1 as F13, the Linux console", "\x1b[25~", kEnd, kEndRow},
      // Arrows with modifiers bash binds to nothing.
      {"Shift+Up, xterm", "\x1b[1;2A", kEnd, kEndRow},
      {"Ctrl+Down, rxvt", "\x1bOb", kEnd, kEndRow},
      {"Shift+Left, rxvt", "\x1b[d", kEnd, kEndRow},
      // bash: nothing; the editor's own command line would take the typed
      // text off the line and out of sight.
      {"Alt+x", "\x1bx", kEnd, kEndRow},
      {"Alt+Shift+x", "\x1bX", kEnd, kEndRow},
      {"Alt+x, from the start", "\x1bx", kStart, kStartRow},
  };
  TerminalSession terminal;
  terminal.WaitForLastRow(">");
  for (const Key& key : keys) {
    SCOPED_TRACE(key.what);
    terminal.Press({"C-u"});
    terminal.Type("abc def");
    if (key.from == kStart) terminal.Press({"C-a"});
    std::vector<std::string> hex = {"-H"};
    for (const char* b = key.bytes; *b != '\0'; ++b) {
      char code[3];
      std::snprintf(code, sizeof code, "%02x", static_cast<unsigned char>(*b));
      hex.emplace_back(code);
    }
    terminal.Press(hex);
    terminal.Type("X");
    EXPECT_EQ(WaitForTail(terminal, {key.row}), Screen{key.row});
  }
  // PgUp and PgDn search the earlier commands that start as the line does.
  terminal.Press({"C-u"});
  Answer(terminal, ">", "help");
  WaitForTail(terminal, {kHelpRows.back(), ">"});
  terminal.Type("he");
  terminal.Press({"PPage"});
  terminal.WaitForLastRow(">help");
  terminal.Press({"NPage"});
  terminal.WaitForLastRow(">he");
}

// A run of ESC bytes at the prompt, pasted or written to the terminal by
// another program, is as many ESC keys, each read once: the session goes on
// with its list, on a small stack too. The run is even: its ESCs pair up,
// and none is left to make an Alt key of the next one.
TEST_F(TerminalSessionTest, ALongRunOfEscBytesLeavesTheSessionAsItWas) {
  TerminalSession terminal({.command = "ulimit -s 256 && exec " + ProgramForTheShell()});
  AddTver(terminal);
  terminal.WaitForLastRow(">");
  terminal.Paste(std::string(20'000, '\x1b'));
  terminal.Type("print");
  terminal.Press({"Enter"});
  terminal.WaitFor(
      [](const Screen& s) {
        return s.size() > 9 && s[s.size() - 9] == ">print" && s[s.size() - 8] == "1. Тверь" &&
               s.back() == ">";
      },
      "the list");
  EXPECT_EQ(terminal.PaneCommand(), "tarvila");
}

TEST_F(TerminalSessionTest, ASecondTabListsTheCandidatesInColumnsAndAsksBeforeALongList) {
  TerminalSession terminal({.width = 60});
  const std::string cities = terminal.directory() + "/cities";
  ASSERT_EQ(mkdir(cities.c_str(), 0700), 0);
  ASSERT_EQ(mkdir((cities + "/maps").c_str(), 0700), 0);
  for (const char* name :
       {"miass.txt", "murmansk.txt", "Магадан.txt", "Майкоп.txt", "Махачкала.txt", "Мирный.txt"}) {
    test::WriteFile(cities + "/" + name, "");
  }
  const std::string many = terminal.directory() + "/many";
  ASSERT_EQ(mkdir(many.c_str(), 0700), 0);
  for (int i = 0; i < 150; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "/n%03d.txt", i);
    test::WriteFile(many + name, "");
  }
  Answer(terminal, ">", "export");
  terminal.WaitForLastRow("Введите имя файла для экспорта:");
  // Sorted down the columns, as wide as the widest name in characters, as
  // many as the 60 columns hold.
  terminal.Type("cities/");
  terminal.Press({"Tab", "Tab"});
  const Screen columns = {
      "cities/",
      "maps/          murmansk.txt   Майкоп.txt     Мирный.txt",
      "miass.txt      Магадан.txt    Махачкала.txt",
      "cities/",
  };
  EXPECT_EQ(WaitForTail(terminal, columns), columns);
  // Over a hundred: only when the answer is yes, in either keyboard layout.
  terminal.Press({"C-u"});
  terminal.Type("many/n");
  terminal.Press({"Tab", "Tab"});
  const std::string question = "Показать все варианты (150)? (y или n)";
  terminal.WaitForLastRow(question);
  terminal.Type("н");
  const Screen refused = {"many/n", question, "many/n"};
  EXPECT_EQ(WaitForTail(terminal, refused), refused);
  terminal.Press({"Tab", "Tab"});
  terminal.WaitForLastRow(question);
  terminal.Type("y");
  const Screen listed = {
      "n023.txt  n048.txt  n073.txt  n098.txt  n123.txt  n148.txt",
      "n024.txt  n049.txt  n074.txt  n099.txt  n124.txt  n149.txt",
      "many/n",
  };
  EXPECT_EQ(WaitForTail(terminal, listed), listed);
  const Screen screen = terminal.Capture();
  EXPECT_THAT(screen,
              ::testing::Contains("n000.txt  n025.txt  n050.txt  n075.txt  n100.txt  n125.txt"));
  // A hundred in 17 rows: listed at once in 30 rows, asked for in 10.
  terminal.Press({"C-u"});
  terminal.Type("many/n0");
  terminal.Press({"Tab", "Tab"});
  terminal.WaitForLastRow("many/n0");
  terminal.WaitFor(
      [](const Screen& s) { return s.size() > 2 && s[s.size() - 2].starts_with("n016.txt"); },
      "a hundred names");
  terminal.Resize(60, 10);
  terminal.Press({"Tab"});
  terminal.WaitForLastRow("Показать все варианты (100)? (y или n)");
  terminal.Type("n");
  terminal.WaitForLastRow("many/n0");
}

// A line of 103 letters wraps to two rows, then to three at 50 columns.
TEST_F(TerminalSessionTest, TheLineIsDrawnAgainWholeAfterAResizeAndAfterFg) {
  TerminalSession terminal({.environment = kShellEnvironment, .command = "dash"});
  // Appended, not `"'" + std::string&&`: g++ 12 -O3 -Wrestrict false positive (GCC bug 105329).
  const std::string program = std::string("'").append(TARVILA_BINARY).append("'");
  Answer(terminal, "$", program);
  terminal.WaitForLastRow(">");
  const std::string letters =
      "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijklmn"
      "opqrstuvwxy";
  terminal.Type(letters);
  const Screen wide = {kBannerRows.back(), ">" + letters.substr(0, 99), letters.substr(99)};
  EXPECT_EQ(WaitForTail(terminal, wide), wide);
  terminal.Resize(50, 30);
  // The prompt's row stays, and nothing of the line shows twice.
  const Screen narrow = {kBannerRows.back(), ">" + letters.substr(0, 49), letters.substr(49, 50),
                         letters.substr(99)};
  EXPECT_EQ(WaitForTail(terminal, narrow), narrow);
  terminal.Press({"Home"});
  terminal.Type("X");
  const std::string edited = "X" + letters;
  const Screen narrow_edited = {kBannerRows.back(), ">" + edited.substr(0, 49),
                                edited.substr(49, 50), edited.substr(99)};
  EXPECT_EQ(WaitForTail(terminal, narrow_edited), narrow_edited);
  // Stopped and continued, the program shows the prompt and the line again.
  terminal.Press({"C-z"});
  terminal.WaitForLastRow("$");
  Answer(terminal, "$", "fg");
  const Screen again = Tail(narrow_edited, 3);
  EXPECT_EQ(WaitForTail(terminal, again), again);
  terminal.Press({"End"});
  terminal.Type("Y");
  const Screen typed_on = {again[0], again[1], again[2] + "Y"};
  EXPECT_EQ(WaitForTail(terminal, typed_on), typed_on);
}

}  // namespace
}  // namespace tarvila::e2e

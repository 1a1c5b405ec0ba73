// Long listings on a terminal, through the user's pager: a tmux pane, keys
// typed into it and the screen read back, with less or a pager of the
// test's own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "e2e/storage_sessions.h"
#include "e2e/terminal_session.h"
#include "scratch_directory.h"

namespace tarvila::e2e {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr int kCities = 1000;  // their listing is far more than a pipe holds
constexpr const char* kWrongCommand = "Неверная команда!";

// The rows "<number>. c<number>" of the cities listed, in their order.
std::vector<int> CitiesListed(const Screen& rows) {
  std::vector<int> numbers;
  for (const std::string& row : rows) {
    const std::size_t dot = row.find(". c");
    if (dot == std::string::npos || dot == 0) continue;
    if (!std::all_of(row.begin(), row.begin() + static_cast<std::ptrdiff_t>(dot), ::isdigit)) {
      continue;
    }
    numbers.push_back(std::stoi(row.substr(0, dot)));
  }
  return numbers;
}

std::vector<int> OneTo(int count) {
  std::vector<int> numbers(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) numbers[static_cast<std::size_t>(i)] = i + 1;
  return numbers;
}

bool LessInstalled() {
  for (const char* folder : {"/usr/local/bin", "/usr/bin", "/bin"}) {
    if (access((std::string(folder) + "/less").c_str(), X_OK) == 0) return true;
  }
  return false;
}

class TerminalPagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TARVILA_LINE_EDITING_BUILT) GTEST_SKIP() << "built without line editing (libedit)";
    if (!TerminalSession::Available()) GTEST_SKIP() << "tmux is not installed";
  }

  // Reads the numbered cities into the session.
  static void ReadCities(TerminalSession& terminal, int count) {
    test::WriteFile(terminal.directory() + "/City.dat", NumberedCities(count));
    Enter(terminal, ">", "read");
    terminal.WaitForLastRow(">");
  }

  // Waits for the bottom row, then types the line.
  static void Enter(TerminalSession& terminal, const std::string& row, const std::string& line) {
    terminal.WaitForLastRow(row);
    terminal.Type(line);
    terminal.Press({"Enter"});
  }
};

// A pane of 80 by 20 with the program's environment.
TerminalOptions PaneWith(std::vector<std::string> environment) {
  environment.insert(environment.begin(), "LC_ALL=C.UTF-8");
  return {.environment = std::move(environment), .width = 80, .height = 20};
}

// less shows the first screen of a long listing and its prompt; q, or
// Ctrl+C, returns to the program's prompt, which takes no key the pager had.
TEST_F(TerminalPagerTest, ALongListingGoesThroughLessUntilQOrCtrlC) {
  if (!LessInstalled()) GTEST_SKIP() << "less is not installed";
  TerminalSession terminal(PaneWith({}));
  ReadCities(terminal, kCities);
  const std::string original = test::ReadFile(terminal.directory() + "/City.dat").value();
  for (const std::string key : {"q", "C-c"}) {
    SCOPED_TRACE("quit with " + key);
    Enter(terminal, ">", "print");
    const Screen paged = terminal.WaitForLastRow(":");
    EXPECT_THAT(paged, Contains("1. c1"));
    EXPECT_EQ(CitiesListed(paged), OneTo(3)) << "the first screen, and no more";
    terminal.Press({key});
    const Screen back = terminal.WaitForLastRow(">");
    EXPECT_THAT(back, Not(Contains(kWrongCommand)));
  }
  // find's listing too; its question is asked before the pager starts.
  Enter(terminal, ">", "find");
  Enter(terminal, "Введите часть имени города для поиска:", "C1");
  EXPECT_THAT(terminal.WaitForLastRow(":"), Contains("c10"));
  terminal.Press({"q"});
  // The list is whole: a save gives back the file it came from.
  Enter(terminal, ">", "save");
  const Screen saved = terminal.WaitFor(
      [](const Screen& s) {
        return s.size() >= 2 && s.back() == ">" && s[s.size() - 2].starts_with("База данных");
      },
      "the save");
  EXPECT_THAT(saved, Not(Contains(kWrongCommand)));
  EXPECT_EQ(test::ReadFile(terminal.directory() + "/City.dat"), original);
}

// A pager of the test's own: it notes the terminal's modes as it finds them,
// and passes the listing on.
const std::string kMarkingPager = "stty -a < /dev/tty > modes; cat";

// Wherever no pager takes a listing, it is written to the terminal as it
// always was, whole and once; a pager of the user's own gets it whole.
TEST_F(TerminalPagerTest, ListingsNoPagerTakesAreWrittenAsTheyAlwaysWere) {
  struct Case {
    const char* what;
    std::vector<std::string> environment;
    bool paged;
    std::string command = {};  // a shell command in the pane; the program alone when empty
  };
  const std::vector<Case> cases = {
      {"a pager of the user's, which passes the listing on", {"PAGER=" + kMarkingPager}, true},
      {"the program's own variable first", {"TARVILA_PAGER=" + kMarkingPager, "PAGER=false"}, true},
      {"paging turned off", {"TARVILA_PAGER=", "PAGER=" + kMarkingPager}, false},
      {"a pager the shell does not find", {"TARVILA_PAGER=no-such-pager"}, false},
      {"a pager that may not be run", {"TARVILA_PAGER=./pager"}, false},
      {"output through a pipe, whose reader gets the bytes as they are",
       {"TARVILA_PAGER=" + kMarkingPager},
       false,
       "'" TARVILA_BINARY "' | cat"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TerminalOptions options = PaneWith(c.environment);
    options.command = c.command;
    TerminalSession terminal(options);
    test::WriteFile(terminal.directory() + "/pager", "#!/bin/sh\ncat\n");
    ReadCities(terminal, kCities);
    // One city fits the window: no pager is asked.
    Enter(terminal, ">", "find");
    Enter(terminal, "Введите часть имени города для поиска:", "c1000");
    terminal.WaitFor(
        [](const Screen& s) {
          return s.size() >= 8 && s.back() == ">" && s[s.size() - 8] == "c1000";
        },
        "the city found");
    EXPECT_FALSE(test::ReadFile(terminal.directory() + "/modes").has_value());
    Enter(terminal, ">", "print");
    terminal.WaitFor(
        [](const Screen& s) {
          return s.size() >= 8 && s.back() == ">" && s[s.size() - 8] == "1000. c1000";
        },
        "the last city");
    const Screen all = terminal.CaptureWithHistory();
    EXPECT_EQ(CitiesListed(all), OneTo(kCities));
    EXPECT_THAT(all, Not(Contains(kWrongCommand)));
    const std::optional<std::string> modes = test::ReadFile(terminal.directory() + "/modes");
    ASSERT_EQ(modes.has_value(), c.paged);
    if (modes) {
      // The line editor's own modes are gone before the pager starts.
      EXPECT_THAT(*modes, HasSubstr(" icanon "));
      EXPECT_THAT(*modes, HasSubstr(" echo "));
    }
  }
}

}  // namespace
}  // namespace tarvila::e2e

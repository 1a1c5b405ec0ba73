// Names on a terminal: a "City.dat" made elsewhere must not be able to drive
// the user's terminal through the names it holds.
#include <gtest/gtest.h>

#include <string>

#include "e2e/storage_sessions.h"
#include "e2e/terminal_session.h"

namespace tarvila::e2e {
namespace {

TEST(TerminalNames, ShowControlCharactersAsQuestionMarks) {
  if (!TARVILA_LINE_EDITING_BUILT) GTEST_SKIP() << "built without line editing (libedit)";
  if (!TerminalSession::Available()) GTEST_SKIP() << "tmux is not installed";
  TerminalSession terminal;
  // Retitles the window, then clears the screen; DEL and a C0 byte besides.
  test::WriteFile(terminal.directory() + "/City.dat",
                  Record("\x1B]0;owned\x07|\x1B[2J|\x7F\x01", 7, 1147, 10, 2.0));
  terminal.WaitForLastRow(">");
  terminal.Type("read");
  terminal.Press({"Enter"});
  terminal.WaitForLastRow(">");
  terminal.Type("print");
  terminal.Press({"Enter"});
  const std::string last_fact = "  Плотность населения: 5000.00 чел./кв.км";
  const Screen screen = terminal.WaitFor(
      [&](const Screen& s) { return s.size() >= 8 && s[s.size() - 3] == last_fact; }, "the city");
  ASSERT_GE(screen.size(), 8u);
  EXPECT_EQ(screen.front(), "================================================")
      << "the screen was cleared";
  EXPECT_EQ(screen[screen.size() - 8], "1. ?]0;owned?|?[2J|??");
}

}  // namespace
}  // namespace tarvila::e2e

#include <gtest/gtest.h>
#include <locale.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/streams.h"
#include "scratch_directory.h"
#include "terminal/pager.h"

namespace tarvila::test {
namespace {

using tarvila::test::ReadFile;
using tarvila::test::ScratchDirectory;

// Sets the variables for the life of the object, and puts back what was.
class Environment {
 public:
  explicit Environment(const std::vector<std::pair<const char*, std::optional<std::string>>>& set) {
    for (const auto& [name, value] : set) {
      const char* old = getenv(name);
      saved_.push_back({name, old != nullptr ? std::optional<std::string>(old) : std::nullopt});
      Put(name, value);
    }
  }
  ~Environment() {
    for (const auto& [name, value] : saved_) Put(name, value);
  }

 private:
  static void Put(const char* name, const std::optional<std::string>& value) {
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

// The pager that TARVILA_PAGER names, started in `folder`'s terms: the
// commands below name their files by full paths.
std::unique_ptr<terminal::PagerProcess> StartCommand(const std::string& command,
                                                     std::string_view encoding = "UTF-8") {
  const Environment environment({{"TARVILA_PAGER", command}});
  const std::unique_ptr<terminal::PagingTerminal> terminal = terminal::OpenPagingTerminal(encoding);
  if (terminal == nullptr) return nullptr;
  return terminal->StartPager();
}

TEST(SystemPager, RunsTheCommandAsTheShellDoesWithTheListingOnItsInput) {
  const ScratchDirectory folder;
  const std::string listing = "1. Москва\r\n  Тел.код: 495\r\n";
  const std::unique_ptr<terminal::PagerProcess> pager =
      StartCommand("cat > '" + (folder / "shown by the pager") + "'");
  ASSERT_NE(pager, nullptr);
  EXPECT_EQ(pager->Write(listing.data(), listing.size()), 0);
  // The pager sees the end of the listing, as no end of its pipe is left
  // open in it, and Finish returns.
  EXPECT_TRUE(pager->Finish());
  EXPECT_EQ(ReadFile(folder / "shown by the pager"), listing);
}

// A shell that cannot run the command says so by its status, having read
// nothing; a pager that quits early closes its pipe, which ends no process.
TEST(SystemPager, TellsAPagerThatNeverRanFromOneThatQuit) {
  const ScratchDirectory folder;
  test::WriteFile(folder / "not-executable", "#!/bin/sh\n");
  chmod((folder / "not-executable").c_str(), 0644);
  struct Case {
    const char* what;
    std::string command;
    bool ran;
    bool pipe_closes;
  };
  const std::vector<Case> cases = {
      {"a command the shell does not find", "no-such-pager-anywhere", false, false},
      {"a file that may not be run", folder / "not-executable", false, false},
      {"a pager that quits after a few bytes", "head -c 10 > /dev/null", true, true},
      {"a pager that quits with a status of its own", "exit 3", true, true},
  };
  // The program ignores a closed pipe on its output; the pager's own must
  // not need it to.
  signal(SIGPIPE, SIG_DFL);
  const std::string megabyte(1 << 20, 'x');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::unique_ptr<terminal::PagerProcess> pager = StartCommand(c.command);
    ASSERT_NE(pager, nullptr);
    const int error = pager->Write(megabyte.data(), megabyte.size());
    if (c.pipe_closes) {
      EXPECT_TRUE(platform::IsClosedPipeError(error)) << error;
    }
    EXPECT_EQ(pager->Finish(), c.ran);
  }
}

// The bits of a signal mask line of /proc/<pid>/status, as hexadecimal.
std::uint64_t SignalMask(const std::string& status, const std::string& field) {
  std::istringstream lines(status);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with(field + ":"))
      return std::stoull(line.substr(field.size() + 1), nullptr, 16);
  }
  ADD_FAILURE() << "no " << field << " in " << status;
  return 0;
}

std::uint64_t Bit(int signal) {
  return std::uint64_t{1} << (signal - 1);
}

// While the pager runs, the interrupt and quit keys are its own: this
// program ignores them, and the pager gets them, and a broken pipe, at the
// system's default, as a program started from the shell does.
TEST(SystemPager, LeavesTheInterruptKeysToThePagerWhileItRuns) {
  const ScratchDirectory folder;
  signal(SIGPIPE, SIG_IGN);
  struct sigaction noting {};
  noting.sa_handler = [](int) {};
  sigemptyset(&noting.sa_mask);
  sigaction(SIGINT, &noting, nullptr);
  const std::unique_ptr<terminal::PagerProcess> pager =
      StartCommand("cat /proc/self/status > '" + (folder / "status") + "'");
  ASSERT_NE(pager, nullptr);
  struct sigaction during {};
  sigaction(SIGINT, nullptr, &during);
  EXPECT_EQ(during.sa_handler, SIG_IGN);
  sigaction(SIGQUIT, nullptr, &during);
  EXPECT_EQ(during.sa_handler, SIG_IGN);
  EXPECT_TRUE(pager->Finish());
  struct sigaction after {};
  sigaction(SIGINT, nullptr, &after);
  EXPECT_EQ(after.sa_handler, noting.sa_handler);
  sigaction(SIGQUIT, nullptr, &after);
  EXPECT_EQ(after.sa_handler, SIG_DFL);
  const std::string status = ReadFile(folder / "status").value_or("");
  EXPECT_EQ(SignalMask(status, "SigIgn") & (Bit(SIGINT) | Bit(SIGQUIT) | Bit(SIGPIPE)), 0u);
  EXPECT_EQ(SignalMask(status, "SigBlk"), 0u);
  signal(SIGINT, SIG_DFL);
}

// A less that the user gave no options behaves as the default one, and
// learns the console's UTF-8 where no locale tells it.
TEST(SystemPager, GivesLessTheDefaultsOptionsWhereTheUserGaveNone) {
  struct Case {
    const char* what;
    std::optional<std::string> less;
    std::optional<std::string> charset;
    std::string_view encoding;
    std::string seen;
  };
  const std::vector<Case> cases = {
      {"nothing set", std::nullopt, std::nullopt, "UTF-8", "FRXK\nutf-8\n"},
      {"the user's options", "-R", std::nullopt, "UTF-8", "-R\nutf-8\n"},
      {"the user's character set", std::nullopt, "koi8-r", "UTF-8", "FRXK\nkoi8-r\n"},
      {"a console that is not UTF-8, for which the locale speaks", std::nullopt, std::nullopt,
       "KOI8-R", "FRXK\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ScratchDirectory folder;
    const Environment environment({{"LESS", c.less}, {"LESSCHARSET", c.charset}});
    const std::unique_ptr<terminal::PagerProcess> pager =
        StartCommand("printenv LESS LESSCHARSET > '" + (folder / "seen") + "'", c.encoding);
    ASSERT_NE(pager, nullptr);
    EXPECT_TRUE(pager->Finish());
    EXPECT_EQ(ReadFile(folder / "seen"), c.seen);
  }
}

TEST(SystemPager, IsNoneWhereTheUserTurnedPagingOff) {
  const Environment environment({{"TARVILA_PAGER", ""}, {"PAGER", "cat"}});
  EXPECT_EQ(terminal::OpenPagingTerminal("UTF-8"), nullptr);
}

TEST(ColumnsOnScreen, CountsCharactersAsTheTerminalShowsThem) {
  ASSERT_NE(setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  struct Case {
    const char* what;
    std::u16string text;
    std::size_t columns;
  };
  const std::vector<Case> cases = {
      {"Latin and Cyrillic letters, one each", u"Tver Тверь", 10},
      {"a combining accent takes none", u"е\u0301", 1},
      {"East Asian letters take two", u"日本", 4},
      {"a character beyond the first plane is one, of two units", u"a\U0001F600b", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(terminal::ColumnsOnScreen(c.text), c.columns);
  }
  setlocale(LC_CTYPE, "C");
}

}  // namespace
}  // namespace tarvila::test

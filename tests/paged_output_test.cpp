#include "console/paged_output.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cities/showing.h"
#include "city_fixtures.h"
#include "memory_streams.h"
#include "storage/text_export.h"
#include "test_files.h"

namespace tarvila::test {
namespace {

constexpr std::size_t kNever = std::numeric_limits<std::size_t>::max();
// Any failure of a write to the pager ends it; the system's closed pipe is one.
constexpr int kClosedPipe = 32;

// What a pager stand-in does with the listing, and what it was given.
struct PagerScript {
  // Counted over all writes together, so the write that crosses the limit is taken in part; 0
  // refuses the very first byte.
  std::size_t closes_after = kNever;  // bytes taken before it closes its pipe
  bool runs = true;                   // false: its status says it never ran
  std::size_t capacity = 100;         // what its pipe holds unread
  // Filled in as it goes.
  bool started = false;
  bool finished = false;
  std::string taken;
};

// Writes its record into the caller's script, which must outlive it; the script stays readable
// after PagedOutput has let the pager go.
class StandInPager final : public terminal::PagerProcess {
 public:
  explicit StandInPager(PagerScript& script) : script_(script) { script_.started = true; }

  int Write(const char* bytes, std::size_t size) override {
    EXPECT_FALSE(script_.finished) << "written to after Finish";
    // The inner min keeps the unsigned subtraction from wrapping below zero. With closes_after 30
    // and 28 bytes taken, a write of 7 has room for 2: those 2 are recorded and kClosedPipe is
    // returned, as it is for every later write that is not empty.
    const std::size_t room = script_.closes_after - std::min(script_.closes_after, taken_);
    const std::size_t taken = std::min(room, size);
    taken_ += taken;
    script_.taken.append(bytes, taken);
    return taken < size ? kClosedPipe : 0;
  }
  std::size_t PipeCapacity() const override { return script_.capacity; }
  bool Finish() override {
    script_.finished = true;
    return script_.runs;
  }

 private:
  PagerScript& script_;
  std::size_t taken_ = 0;
};

class StandInTerminal final : public terminal::PagingTerminal {
 public:
  StandInTerminal(std::optional<terminal::WindowSize> window, PagerScript* script)
      : window_(window), script_(script) {}

  std::optional<terminal::WindowSize> Window() const override { return window_; }
  std::unique_ptr<terminal::PagerProcess> StartPager() override {
    // A null script stands for a system on which no pager can be started.
    if (script_ == nullptr) return nullptr;
    return std::make_unique<StandInPager>(*script_);
  }

 private:
  std::optional<terminal::WindowSize> window_;
  PagerScript* script_;
};

// `count` lines "<i> " followed by `text`, each ended by CR LF.
std::vector<std::string> Lines(int count, const std::string& text = "row") {
  std::vector<std::string> lines;
  for (int i = 1; i <= count; ++i) lines.push_back(std::to_string(i) + " " + text + "\r\n");
  return lines;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string joined;
  for (const std::string& line : lines) joined += line;
  return joined;
}

// A window of 5 rows and 10 columns: 4 rows fit above the next prompt.
constexpr terminal::WindowSize kWindow{.rows = 5, .columns = 10};

// One listing and where it must end up. The defaults describe a listing that goes to the terminal
// in the usual window, so a case spells out the later fields only where it differs.
struct ListingCase {
  const char* what;
  std::vector<std::string> writes;   // each one write, as the writer makes them
  std::optional<PagerScript> pager;  // none: no pager can be started
  std::optional<terminal::WindowSize> window = kWindow;
  // Expected: on the terminal and through the pager once the listing is over.
  bool to_terminal = true;
  bool paged = false;
  // The pager closed its pipe after it had run; to_terminal is then false too, as the rest is
  // dropped and not shown elsewhere.
  bool quit = false;
};

TEST(PagedOutput, PagesAListingOnlyWhereItDoesNotFitAboveThePrompt) {
  const std::string ten_columns(10, 'x');
  const std::string cyrillic_ten = "Пятьдесят!";  // 10 letters, 19 bytes
  // The number and blank that Lines adds count towards the width: 2 + 8 letters fill the 10
  // columns exactly, while 2 + 23 make 25 columns, so 3 rows a line and 6 for two lines, over the
  // 4 that fit. For a pager whose status says it never ran, the bytes it took decide: 200 lines
  // are 1692 bytes, more than a pipe of 100 holds, so somebody read them; 20'000 bytes could all
  // lie unread in a pipe of 65'536.
  const std::vector<ListingCase> cases = {
      {"four rows fit: written as they are", Lines(4), PagerScript{}},
      {"five rows do not: the pager shows them", Lines(5), PagerScript{}, kWindow, false, true},
      {"a line of the window's width takes one row", Lines(4, ten_columns.substr(2)),
       PagerScript{}},
      {"a wider line takes every row it wraps onto", Lines(2, ten_columns + ten_columns + "abc"),
       PagerScript{}, kWindow, false, true},
      {"a letter of two bytes takes one column", Lines(4, cyrillic_ten.substr(0, 8 * 2)),
       PagerScript{}},
      {"an empty line takes a row",
       {"a\r\n", "\r\n", "\r\n", "\r\n", "\r\n"},
       PagerScript{},
       kWindow,
       false,
       true},
      {"no pager starts: written as they are", Lines(50), std::nullopt},
      {"a window of unknown size is never paged", Lines(50), PagerScript{}, std::nullopt},
      {"the pager closes its pipe: the user quit, the rest is dropped", Lines(100),
       PagerScript{.closes_after = 30, .capacity = 10}, kWindow, false, false, true},
      {"a pager that never ran, found at the end: the terminal gets it all", Lines(6),
       PagerScript{.runs = false, .capacity = 1000}},
      {"a pager that never ran, found by its closed pipe: the terminal gets it all", Lines(200),
       PagerScript{.closes_after = 0, .runs = false, .capacity = 1000}},
      {"the pipe of one that never ran took blocks before it closed: the terminal gets it all",
       Lines(5000), PagerScript{.closes_after = 20'000, .runs = false, .capacity = 65'536}},
      {"more than its pipe holds was read: a pager that ran, whatever its status", Lines(200),
       PagerScript{.runs = false, .capacity = 100}, kWindow, false, true},
  };
  for (const ListingCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<PagerScript> script = c.pager;
    StandInTerminal paging(c.window, script ? &*script : nullptr);
    MemorySink terminal(true);
    PagedOutput output(terminal, paging, "UTF-8");
    output.BeginListing();
    for (const std::string& write : c.writes) {
      // Success is expected even after the pager has closed its pipe: quitting shows in PagerQuit,
      // not as a failed write.
      ASSERT_EQ(output.Write(write.data(), write.size()), 0);
    }
    EXPECT_EQ(output.PagerQuit(), c.quit);
    EXPECT_EQ(output.EndListing(), 0);
    EXPECT_FALSE(output.PagerQuit()) << "the next listing starts anew";
    const std::string listing = Joined(c.writes);
    EXPECT_EQ(terminal.bytes(), c.to_terminal ? listing : "");
    if (script) {
      // Both are false when no pager was needed, and both true once one was; a difference means
      // Finish was not called.
      EXPECT_EQ(script->started, script->finished) << "a pager started must be waited for";
      // The order matters: the paged case whose status says it never ran must be caught here by
      // its full listing. A pager that never ran and is not paged gets no check of what it took,
      // since its pipe may have swallowed some bytes before closing.
      if (c.paged) {
        EXPECT_EQ(script->taken, listing);
      } else if (c.quit) {
        EXPECT_TRUE(listing.starts_with(script->taken) && script->taken.size() < 100);
      } else if (script->runs) {
        EXPECT_EQ(script->taken, "");
      }
    }
  }
}

TEST(PagedOutput, WritesEverythingButAListingAtOnce) {
  PagerScript script;
  StandInTerminal paging(kWindow, &script);
  MemorySink terminal(true);
  PagedOutput output(terminal, paging, "UTF-8");
  // Outside a listing nothing is held back, so a question is visible before its answer is read.
  ASSERT_EQ(output.Write("question? ", 10), 0);
  EXPECT_EQ(terminal.bytes(), "question? ");
  output.BeginListing();
  ASSERT_EQ(output.Write("1\r\n", 3), 0);
  EXPECT_EQ(terminal.bytes(), "question? ") << "a listing that may still fit waits";
  EXPECT_EQ(output.EndListing(), 0);
  ASSERT_EQ(output.Write(">", 1), 0);
  EXPECT_EQ(terminal.bytes(), "question? 1\r\n>");
  EXPECT_FALSE(script.started);
}

// A terminal that fails is reported by the end of the listing, as any write.
TEST(PagedOutput, ReportsATerminalThatFailsAtTheEnd) {
  StandInTerminal paging(kWindow, nullptr);
  MemorySink terminal(true);
  terminal.FailWith(5);
  PagedOutput output(terminal, paging, "UTF-8");
  output.BeginListing();
  // The line is still held and has not reached the failing terminal, so the error can first appear
  // when EndListing writes it out.
  ASSERT_EQ(output.Write("1\r\n", 3), 0);
  EXPECT_EQ(output.EndListing(), 5);
}

// ---- the listings of the dialogue, through a pager ----

struct PagedConsole {
  explicit PagedConsole(PagerScript* script, std::vector<std::string> lines = {})
      : input(std::move(lines), true),
        paging(kWindow, script),
        terminal(true),
        output(terminal, paging, "UTF-8"),
        dialogue(this->input, output, {"UTF-8", "UTF-8", "CP1251"}, {.paged_output = &output}) {}

  // Members are initialised in the order declared here, whatever the constructor's list says:
  // output needs paging and terminal, and dialogue needs input and output, so they must stay below
  // them.
  MemorySource input;
  StandInTerminal paging;
  MemorySink terminal;
  PagedOutput output;
  Dialogue dialogue;
};

// The pager shows names as the terminal would: a name cannot drive it either.
TEST(PagedListings, GoThroughThePagerWholeAndTheQuestionsAroundThemDoNot) {
  // The first name carries an escape sequence, whose escape byte must come out as "?". The second
  // does not match the search for "a". One city's block has six lines, more than the four rows
  // that fit, so even a single match is paged.
  const Cities cities = ListOf({City("a\x1B[2J"), City("b")});
  PagerScript script;
  PagedConsole console(&script, {"a\n"});
  FindCities(console.dialogue, cities, u'.');
  EXPECT_EQ(console.terminal.bytes(), "Введите часть имени города для поиска: ");
  EXPECT_EQ(script.taken,
            "a?[2J\r\n  Тел.код: 0\r\n  Основан в: 0г.\r\n  Население: 0 тыс.чел.\r\n"
            "  Площадь: 0.00 кв.км\r\n\r\n");
  EXPECT_TRUE(script.finished);
}

// Quitting the pager stops the listing, as Ctrl+C does: an export to the
// screen that the user did not see to its end gets no closing line.
TEST(PagedListings, StopWhenTheUserQuitsThePager) {
  const Cities cities = ListOf(std::vector<TCity>(1000, City("a")));
  // It closes after 200 bytes, more than the 100 its pipe holds, as a pager does that was read for
  // a while and then quit.
  PagerScript script{.closes_after = 200, .capacity = 100};
  PagedConsole console(&script, {"\n"});
  ExportCities(console.dialogue, TestFileSystem(), cities, u'.');
  console.dialogue.FlushOutput();
  EXPECT_EQ(console.terminal.bytes(), "Введите имя файла для экспорта:\r\n");
  EXPECT_TRUE(script.finished);
  EXPECT_FALSE(console.output.PagerQuit());

  // The same export read to its end, for contrast: here the closing line must appear, with nothing
  // after its last blank because the file name was left empty.
  PagerScript whole;
  PagedConsole read_through(&whole, {"\n"});
  ExportCities(read_through.dialogue, TestFileSystem(), cities, u'.');
  read_through.dialogue.FlushOutput();
  EXPECT_EQ(read_through.terminal.bytes(),
            "Введите имя файла для экспорта:\r\nБаза данных экспортирована в файл \r\n");
  // Only the length is compared. All cities are alike, so it is 1000 times one block, and an
  // export's block lacks the empty line that ends a block in the search.
  EXPECT_EQ(whole.taken.size(), 1000 * std::string("a\r\n  Тел.код: 0\r\n  Основан в: 0г.\r\n"
                                                   "  Население: 0 тыс.чел.\r\n"
                                                   "  Площадь: 0.00 кв.км\r\n")
                                           .size());
}

TEST(ChoosePager, TakesTheProgramsVariableThenPagerThenTheDefault) {
  using Kind = terminal::PagerChoice::Kind;
  struct Case {
    const char* what;
    // No value means the variable is not set, which differs from an empty one: unset falls through
    // to PAGER, empty turns paging off.
    std::optional<std::string> tarvila_pager;
    std::optional<std::string> pager;
    Kind kind;
    // Stays empty unless the kind is kCommand.
    std::string command;
  };
  const std::vector<Case> cases = {
      {"neither", std::nullopt, std::nullopt, Kind::kDefault, ""},
      {"PAGER", std::nullopt, "most -s", Kind::kCommand, "most -s"},
      {"an empty PAGER is no choice", std::nullopt, "", Kind::kDefault, ""},
      {"TARVILA_PAGER before PAGER", "less -S", "most", Kind::kCommand, "less -S"},
      {"an empty TARVILA_PAGER turns paging off", "", "most", Kind::kOff, ""},
      {"so do blanks alone, which would show nothing", " \t", "most", Kind::kOff, ""},
      {"a PAGER of blanks is no choice", std::nullopt, "  ", Kind::kDefault, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const terminal::PagerChoice choice = terminal::ChoosePager(c.tarvila_pager, c.pager);
    EXPECT_EQ(choice.kind, c.kind);
    EXPECT_EQ(choice.command, c.command);
  }
}

}  // namespace
}  // namespace tarvila::test

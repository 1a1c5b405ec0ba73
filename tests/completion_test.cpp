// What Tab does on a line: the candidates of each kind of line, what the
// first and the second Tab make of them, and how a listing shows them.
#include "terminal/completion.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "scratch_directory.h"

namespace tarvila::test {
namespace {

// The line editor completes in a locale that decodes the console's encoding.
class CompletionTest : public ::testing::Test {
 protected:
  // uselocale changes the calling thread's locale only, so the tests have to call the completion
  // on this same thread.
  void SetUp() override { uselocale(utf8_); }
  void TearDown() override {
    // The thread must leave the locale before it is freed: freeing one that is still in use is
    // undefined.
    uselocale(LC_GLOBAL_LOCALE);
    freelocale(utf8_);
  }

 private:
  locale_t utf8_ = newlocale(LC_ALL_MASK, "C.UTF-8", locale_t{});
};

// The expected lists below follow this order, and the expected insertions depend on which words
// share a start: "exit" and "export" share "ex", while "save", "show" and "sort" share only "s". A
// new word with one of these starts changes those results.
const std::vector<std::string> kWords = {"add",   "clear", "exit", "export",
                                         "print", "save",  "show", "sort"};

platform::LineRequest CommandLine() {
  return {.prompt = ">", .command = true, .words = kWords};
}

// A Tab at the end of `typed`, and what it should come to: the inserted text,
// or the texts listed, one blank between them.
struct Press {
  // The whole line as it stands at the Tab, not what was added since the last one: after "pr" has
  // gained "int", the next press spells out "print".
  std::string typed;
  terminal::TabAction::Kind kind;
  // Stays empty for a beep, a refusal and a complete word, which must then carry neither an
  // insertion nor candidates.
  std::string result = "";
};

// Joins both parts of the action, so one that inserts and lists at once gives a text that matches
// neither expectation. It takes the candidates' full texts, not the shorter names a listing shows.
std::string ResultOf(const terminal::TabAction& action) {
  std::string result = action.insertion;
  for (const terminal::Candidate& candidate : action.candidates) {
    result += (result.empty() ? "" : " ") + candidate.text;
  }
  return result;
}

TEST_F(CompletionTest, TheFirstTabAddsWhatTheCandidatesShareAndASecondOneListsThem) {
  using Kind = terminal::TabAction::Kind;
  struct Case {
    const char* what;
    platform::LineRequest line;
    std::vector<Press> presses;
  };
  // A Tab counts as the second when the line equals what the Tab before it left behind. "e" gains
  // "x" and leaves "ex", so a Tab at "ex" lists without a beep first; "sa" leaves "save", so a
  // later "s" beeps anew. The refused "help " leaves nothing behind, and the "s" from before it
  // still counts.
  const Case cases[] = {
      {"one candidate: completed, then nothing more to do",
       CommandLine(),
       {{"pr", Kind::kInsert, "int"}, {"print", Kind::kComplete}}},
      {"several sharing nothing more: a beep, then the list, as often as asked",
       CommandLine(),
       {{"s", Kind::kBeep},
        {"s", Kind::kList, "save show sort"},
        {"s", Kind::kList, "save show sort"}}},
      {"what they share is added, and the next Tab lists at once",
       CommandLine(),
       {{"e", Kind::kInsert, "x"}, {"ex", Kind::kList, "exit export"}}},
      {"a Tab that left other text is no first Tab for this one",
       CommandLine(),
       {{"s", Kind::kBeep}, {"sa", Kind::kInsert, "ve"}, {"s", Kind::kBeep}}},
      {"nothing to complete: a bell that leaves the state as it was",
       CommandLine(),
       {{"s", Kind::kBeep}, {"help ", Kind::kRefuse}, {"s", Kind::kList, "save show sort"}}},
      {"the empty line: every word",
       CommandLine(),
       {{"", Kind::kBeep}, {"", Kind::kList, "add clear exit export print save show sort"}}},
      {"an answer completes from nothing, though words were given",
       {.prompt = "?", .command = false, .words = kWords},
       {{"pr", Kind::kRefuse}, {"", Kind::kRefuse}}},
  };
  for (const Case& c : cases) {
    // One completion for all presses of a case, since what it remembers between them is under
    // test, and a new one for the next case, which must begin with a first Tab.
    terminal::TabCompletion completion;
    for (const Press& press : c.presses) {
      const terminal::TabAction action = completion.Press(c.line, press.typed);
      EXPECT_EQ(action.kind, press.kind) << c.what << ", at \"" << press.typed << '"';
      EXPECT_EQ(ResultOf(action), press.result) << c.what << ", at \"" << press.typed << '"';
    }
  }
}

TEST_F(CompletionTest, ANewLineStartsWithAFirstTab) {
  terminal::TabCompletion completion;
  EXPECT_EQ(completion.Press(CommandLine(), "s").kind, terminal::TabAction::Kind::kBeep);
  // Without this call the same "s" would be a second Tab and list. The third press shows that the
  // memory works again on the new line.
  completion.StartLine();
  EXPECT_EQ(completion.Press(CommandLine(), "s").kind, terminal::TabAction::Kind::kBeep);
  EXPECT_EQ(completion.Press(CommandLine(), "s").kind, terminal::TabAction::Kind::kList);
}

// A folder of names a user may find in a download folder.
std::vector<terminal::FolderEntry> ListedFolder(const std::string& path, std::string_view) {
  // The keys are the exact paths asked for: the typed text up to and including its last slash, or
  // "." where it has none. The second argument, the start of the wanted names, is ignored here, so
  // the candidates have to be narrowed down by FileCandidates itself. The C1 name is written as
  // two literals because a hex escape would otherwise take in the "2" after it.
  const std::map<std::string, std::vector<terminal::FolderEntry>> folders = {
      {".",
       {{"."},
        {".."},
        {".hidden"},
        {"cities-2026.txt"},
        {"cities-2027.txt"},
        {"reports", true},
        {"report\nclear\nда\nsave"},
        {"rep\x1b]2;owned\x07"},
        {"rep\xc2\x9b"
         "2J"},
        {"rep\x7f"},
        {"K\xf6ln.txt"},
        {"Кёльн.txt"}}},
      {"reports/", {{"2026.txt"}, {"old", true}}},
      {"/srv/", {{"maps", true}}},
      {"/home/u/", {{"notes.txt"}, {"reports", true}}},
      {"/home/u/reports/", {{"2026.txt"}}},
      {"./~/", {{"literal.txt"}}},
  };
  // An unknown folder is an empty one, which is how "missing/" comes to offer nothing.
  const auto found = folders.find(path);
  return found == folders.end() ? std::vector<terminal::FolderEntry>{} : found->second;
}

TEST_F(CompletionTest, FileNamesAreOfferedAsAShellOffersThemWithoutControlCharacters) {
  // `texts` are what the line would become, with the folder as typed; `shown` are the last parts
  // alone, as a listing prints them. A folder ends in a slash in both.
  struct Case {
    const char* typed;
    std::vector<std::string> texts;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      // The names with a line feed, an escape sequence, C1 CSI and DEL are
      // never offered; a byte that begins no character is, as the file is
      // there to be named.
      {"rep", {"reports/"}, {"reports/"}},
      {"",
       {"cities-2026.txt", "cities-2027.txt", "reports/", "K\xf6ln.txt", "Кёльн.txt"},
       {"cities-2026.txt", "cities-2027.txt", "reports/", "K\xf6ln.txt", "Кёльн.txt"}},
      {"К", {"Кёльн.txt"}, {"Кёльн.txt"}},
      // A dot shows the hidden names, but never the folder itself or its parent.
      {".", {".hidden"}, {".hidden"}},
      {"reports/", {"reports/2026.txt", "reports/old/"}, {"2026.txt", "old/"}},
      {"reports/o", {"reports/old/"}, {"old/"}},
      {"/srv/m", {"/srv/maps/"}, {"maps/"}},
      {"missing/", {}, {}},
      {"x", {}, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> texts;
    std::vector<std::string> shown;
    for (const terminal::Candidate& candidate : terminal::FileCandidates(c.typed, ListedFolder)) {
      texts.push_back(candidate.text);
      shown.push_back(candidate.shown);
    }
    // The order counts: candidates come in the order the folder gave them, and sorting is left to
    // ListingRows.
    EXPECT_THAT(texts, ::testing::ElementsAreArray(c.texts)) << '"' << c.typed << '"';
    EXPECT_THAT(shown, ::testing::ElementsAreArray(c.shown)) << '"' << c.typed << '"';
  }
}

// "~/" is read as the home folder and stays in the line, as in a shell.
TEST_F(CompletionTest, ANameInTheHomeFolderKeepsItsTilde) {
  struct Case {
    const char* typed;
    std::string home;
    std::vector<std::string> texts;
  };
  // The home folder may come with or without its final slash, and both must ask for "/home/u/",
  // the only spelling the listing knows. Only a leading "~/" stands for home: "./~/" is a folder
  // named "~", and a lone "~" is the start of a name. With no home known, "~/" offers nothing.
  const Case cases[] = {
      {"~/", "/home/u", {"~/notes.txt", "~/reports/"}},
      {"~/rep", "/home/u/", {"~/reports/"}},
      {"~/reports/", "/home/u", {"~/reports/2026.txt"}},
      {"./~/", "/home/u", {"./~/literal.txt"}},
      {"~", "/home/u", {}},
      {"~/", "", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> texts;
    for (const terminal::Candidate& candidate :
         terminal::FileCandidates(c.typed, ListedFolder, c.home)) {
      texts.push_back(candidate.text);
    }
    EXPECT_THAT(texts, ::testing::ElementsAreArray(c.texts))
        << '"' << c.typed << "\" in " << c.home;
  }
  terminal::TabCompletion completion(ListedFolder, "/home/u");
  // The one match is "~/notes.txt", of which "~/n" is already typed, so the insertion is counted
  // from the text with the tilde, not from the path in the home folder.
  EXPECT_EQ(ResultOf(completion.Press({.prompt = "?", .file_name = true}, "~/n")), "otes.txt");
}

TEST_F(CompletionTest, AnAnswerThatNamesAFileCompletesFromTheFolder) {
  terminal::TabCompletion completion(ListedFolder);
  const platform::LineRequest export_name = {.prompt = "?", .file_name = true};
  // Both city files start with "cities-202", so "cit" gains "ies-202". That leaves the line at
  // which the next press lists at once.
  EXPECT_EQ(ResultOf(completion.Press(export_name, "cit")), "ies-202");
  EXPECT_EQ(completion.Press(export_name, "cities-202").kind, terminal::TabAction::Kind::kList);
  EXPECT_EQ(ResultOf(completion.Press(export_name, "reports/o")), "ld/");
}

TEST_F(CompletionTest, TheCommonStartEndsOnAWholeCharacter) {
  struct Case {
    std::vector<std::string> texts;
    std::string common;
  };
  // In the last pair "Ма" takes four bytes and the fifth, D0, is common too: "г" is D0 B3 and "й"
  // is D0 B9. A comparison by bytes alone would insert half a character, so the prefix is cut back
  // to four.
  const Case cases[] = {
      {{"cities-2026.txt", "cities-2027.txt"}, "cities-202"},
      {{"print"}, "print"},
      {{"save", "show"}, "s"},
      {{"maps/", "Майкоп.txt"}, ""},
      // "г" and "й" share their first byte, which is no character alone.
      {{"Магадан.txt", "Майкоп.txt"}, "Ма"},
  };
  for (const Case& c : cases) {
    std::vector<terminal::Candidate> candidates;
    for (const std::string& text : c.texts) candidates.push_back({text, text});
    EXPECT_EQ(terminal::CommonPrefix(candidates), c.common) << c.common;
  }
}

TEST_F(CompletionTest, TheSystemsListingTellsFoldersAndLinksToFoldersApart) {
  ScratchDirectory scratch;
  // ASSERT rather than EXPECT while the folder is being set up, as the listing means nothing if an
  // entry could not be made.
  ASSERT_EQ(mkdir((scratch / "maps").c_str(), 0700), 0);
  test::WriteFile(scratch / "miass.txt", "");
  test::WriteFile(scratch / "omsk.txt", "");
  // A link's relative target is looked up from the link's own folder, so "maps" is the folder just
  // made, whatever the working directory.
  ASSERT_EQ(symlink("maps", (scratch / "maps-link").c_str()), 0);
  ASSERT_EQ(symlink("miass.txt", (scratch / "miass-link").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", (scratch / "m-dangling").c_str()), 0);
  // A map, because the system returns a folder's entries in no set order.
  std::map<std::string, bool> folders;
  for (const terminal::FolderEntry& entry : terminal::ReadFolder(scratch.path() + "/", "m")) {
    folders[entry.name] = entry.folder;
  }
  // "omsk.txt" is missing as it does not start with "m". A link counts as a folder when its target
  // is one; the dangling link is still listed, as no folder.
  const std::map<std::string, bool> expected = {
      {"m-dangling", false}, {"maps", true},       {"maps-link", true},
      {"miass-link", false}, {"miass.txt", false},
  };
  EXPECT_EQ(folders, expected);
  EXPECT_THAT(terminal::ReadFolder(scratch / "missing", ""), ::testing::IsEmpty());
}

TEST_F(CompletionTest, AListingIsSortedInColumnsOfCharactersWithControlCharactersAsQuestionMarks) {
  // Each shown name stands for its own text: the listing shows what the
  // names show, whatever they complete to.
  const std::vector<terminal::Candidate> candidates = {
      {"cities/murmansk.txt", "murmansk.txt"},
      {"cities/Майкоп.txt", "Майкоп.txt"},
      {"cities/maps/", "maps/"},
      {"cities/K\xf6ln.txt", "K\xf6ln.txt"},
      {"cities/tab", "tab\there"},
  };
  // Twelve columns wide and two blanks: two columns fit in 30.
  EXPECT_THAT(
      terminal::ListingRows(candidates, 30),
      ::testing::ElementsAre("K?ln.txt      tab?here", "maps/         Майкоп.txt", "murmansk.txt"));
  // The widest name, "murmansk.txt", has 12 characters, so two columns need 12 + 2 + 12 = 26 and
  // only one fits in 20. "Майкоп.txt" has 10 characters but 16 bytes, and counting bytes would
  // widen the columns. Names run down each column, and a row ends without padding.
  EXPECT_THAT(
      terminal::ListingRows(candidates, 20),
      ::testing::ElementsAre("K?ln.txt", "maps/", "murmansk.txt", "tab?here", "Майкоп.txt"));
}

TEST(ListingAsksFirst, OverAHundredNamesOrMoreRowsThanTheWindowShowsBelowTheLine) {
  struct Case {
    std::size_t count;
    std::size_t rows;
    std::size_t window_height;
    bool asks;
  };
  // Either limit is enough to ask. 100 names pass and 101 do not; in a window of 24 rows a listing
  // of 22 passes and one of 23 does not, so it asks from the height less one.
  const Case cases[] = {
      {100, 17, 30, false}, {101, 17, 30, true}, {100, 17, 10, true},
      {5, 22, 24, false},   {5, 23, 24, true},   {1, 1, 1, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(terminal::ListingAsksFirst(c.count, c.rows, c.window_height), c.asks)
        << c.count << " names in " << c.rows << " rows of " << c.window_height;
  }
}

TEST(ListingAnswer, TakesYesAndNoInEitherKeyboardLayoutAndIgnoresTheRest) {
  struct Case {
    wchar_t key;
    std::optional<bool> yes;
  };
  // No value means that the key is ignored and the question stays open, unlike false, which
  // declines. Letters decide, not places on the keyboard: the key that types "y" in the Latin
  // layout types "н", a no, in the Russian one.
  const Case cases[] = {
      {L'y', true},         {L'Y', true},          {L'д', true},     {L'Д', true},
      {L' ', true},         {L'n', false},         {L'N', false},    {L'н', false},
      {L'Н', false},        {L'\x7f', false},      {L'\x1b', false}, {L'\n', std::nullopt},
      {L'q', std::nullopt}, {L'\t', std::nullopt},
  };
  // The dialogue's letters, as the editor gets them in a Russian layout's locale.
  for (const Case& c : cases) {
    // The caller supplies only the letters; the space as a yes, and Delete and Escape as a no, are
    // the function's own. The key is printed as a number since several of them have no visible
    // form.
    EXPECT_EQ(terminal::ListingAnswer(c.key, L"yYдД", L"nNнН"), c.yes) << static_cast<int>(c.key);
  }
}

}  // namespace
}  // namespace tarvila::test

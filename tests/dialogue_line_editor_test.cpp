// The dialogue in front of a line editor, which draws the prompts itself:
// what it writes, and what it hands over with each line it asks for.
#include <errno.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/dialogue.h"
#include "memory_streams.h"

namespace tarvila::test {
namespace {

// A terminal whose lines a line editor reads.
struct EditorConsole {
  explicit EditorConsole(const std::vector<std::string>& lines,
                         Dialogue::Encodings encodings = {"UTF-8", "UTF-8", "CP1251"},
                         bool output_terminal = true, platform::ByteSink* users_terminal = nullptr)
      : terminal({}, true),
        input(lines),
        output(output_terminal),
        dialogue(terminal, output, encodings,
                 {.line_editor = &input, .users_terminal = users_terminal}) {}

  MemorySource terminal;
  MemoryLineEditor input;
  MemorySink output;
  Dialogue dialogue;
};

constexpr std::array<std::u16string_view, 3> kWords = {u"help", u"print", u"exit"};

// Beside an output that goes elsewhere (`tarvila | tee log`) the editor
// draws on the user's terminal: the output gets every question as a pipe
// does, before the read that waits for its answer, and the editor a copy.
TEST(DialogueWithLineEditor, HandsTheTextAfterTheLastLineEndOverAsThePrompt) {
  struct Case {
    const char* what;
    bool output_terminal;
    std::string before_read;  // on the output
    std::string at_end;
  };
  const std::vector<Case> cases = {
      {"the output is the terminal", true, "banner\r\n", "banner\r\nДобавление\r\n"},
      {"the output is a pipe", false, "", "banner\r\n>Добавление\r\nВведите название города: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EditorConsole console({"help\n", "Тверь\n"}, {"UTF-8", "UTF-8", "CP1251"}, c.output_terminal);
    console.dialogue.WriteTextLine(u"banner");
    console.dialogue.WritePrompt(u">");
    EXPECT_EQ(console.output.bytes(), c.before_read);

    EXPECT_EQ(console.dialogue.ReadCommandLine(kWords), u"help");
    ASSERT_EQ(console.input.requests.size(), 1u);
    EXPECT_EQ(console.input.requests[0].prompt, ">");
    EXPECT_TRUE(console.input.requests[0].command);
    EXPECT_THAT(console.input.requests[0].words, ::testing::ElementsAre("help", "print", "exit"));

    // An answer: its question is the prompt, and it is no command.
    console.dialogue.WriteTextLine(u"Добавление");
    console.dialogue.WritePrompt(u"Введите название города: ");
    EXPECT_EQ(console.dialogue.ReadNameLine(50), "\xD2\xE2\xE5\xF0\xFC");
    ASSERT_EQ(console.input.requests.size(), 2u);
    EXPECT_EQ(console.input.requests[1].prompt, "Введите название города: ");
    EXPECT_FALSE(console.input.requests[1].command);
    EXPECT_TRUE(console.input.requests[1].words.empty());
    EXPECT_EQ(console.output.bytes(), c.at_end);
  }
}

// Three kinds of read in a row, with one request each, show that the file name flag is set afresh
// every time and does not stay on for the text answer that follows.
TEST(DialogueWithLineEditor, AsksForFileNameCompletionInTheFileNameAnswerAlone) {
  EditorConsole console({"help\n", "cities.txt\n", "Тверь\n"});
  console.dialogue.ReadCommandLine(kWords);
  console.dialogue.ReadFileNameLine();
  console.dialogue.ReadTextLine();
  ASSERT_EQ(console.input.requests.size(), 3u);
  EXPECT_FALSE(console.input.requests[0].file_name);
  EXPECT_TRUE(console.input.requests[1].file_name);
  EXPECT_FALSE(console.input.requests[1].command);
  EXPECT_FALSE(console.input.requests[2].file_name);
}

TEST(DialogueWithLineEditor, WritesAHeldPromptThatAnotherWriteContinues) {
  // No lines are needed, as nothing is read. The held "1. " must come out ahead of the city when
  // the text line continues it, while "2. " waits for the flush because nothing has followed it.
  EditorConsole console({});
  console.dialogue.WritePrompt(u"1. ");
  console.dialogue.WriteTextLine(u"Москва");
  console.dialogue.WritePrompt(u"2. ");
  EXPECT_EQ(console.output.bytes(), "1. Москва\r\n");
  // At the end nothing stays behind.
  console.dialogue.FlushOutput();
  EXPECT_EQ(console.output.bytes(), "1. Москва\r\n2. ");
}

TEST(DialogueWithLineEditor, PromptIsInTheOutputEncoding) {
  EditorConsole console({"\n"}, {"KOI8-R", "KOI8-R", "CP1251"});
  console.dialogue.WritePrompt(u"Да? ");
  console.dialogue.ReadTextLine();
  ASSERT_EQ(console.input.requests.size(), 1u);
  // In KOI8-R Д is E4 and а is C1, so the editor gets bytes ready for the terminal and not UTF-8.
  EXPECT_EQ(console.input.requests[0].prompt, "\xE4\xC1? ");
}

TEST(DialogueWithLineEditor, ANumberOnALaterLineGetsAnEmptyAnswerPrompt) {
  EditorConsole console({"\n", "  7\n"});
  console.dialogue.WritePrompt(u">");
  EXPECT_EQ(console.dialogue.ReadTokenLine<std::string>(
                20, [](std::string_view token) { return std::optional<std::string>(token); }),
            "7");
  ASSERT_EQ(console.input.requests.size(), 2u);
  EXPECT_EQ(console.input.requests[0].prompt, ">");
  EXPECT_EQ(console.input.requests[1].prompt, "");
  EXPECT_FALSE(console.input.requests[1].command);
}

TEST(DialogueWithLineEditor, EndOfInputKeyGetsTheLineEndTheEditorDoesNotEcho) {
  // The empty piece is the end-of-input key. The line comes back empty, but a terminal can go on,
  // so the input does not count as exhausted.
  EditorConsole console({""});
  console.dialogue.WritePrompt(u">");
  EXPECT_EQ(console.dialogue.ReadCommandLine(kWords), u"");
  EXPECT_FALSE(console.dialogue.InputExhausted());
  EXPECT_EQ(console.output.bytes(), "\r\n");
}

TEST(DialogueWithLineEditor, OnlyTheCommandReadItselfCompletes) {
  // The command line is taken from input already at hand; the answer read
  // after it must not inherit the command's words.
  EditorConsole console({"help\n7\n"});
  EXPECT_EQ(console.dialogue.ReadCommandLine(kWords), u"help");
  EXPECT_EQ(console.dialogue.ReadTextLine(), u"7");
  EXPECT_EQ(console.dialogue.ReadTextLine(), u"");
  // Two requests serve three reads: 7 came in the same piece as help, so only the first and the
  // last read had to ask.
  ASSERT_EQ(console.input.requests.size(), 2u);
  EXPECT_TRUE(console.input.requests[0].command);
  EXPECT_FALSE(console.input.requests[1].command);
}

// The editor's own words come from the dialogue, in the encoding of the
// terminal it draws on, which is the input's; a letter that encoding lacks
// would be typed as "?", and so answers nothing.
TEST(DialogueWithLineEditor, GivesTheEditorItsWordsInTheTerminalsEncoding) {
  struct Case {
    const char* what;
    Dialogue::Encodings encodings;
    platform::EditorTexts texts;
  };
  const Case cases[] = {
      {"UTF-8",
       {"UTF-8", "UTF-8", "CP1251"},
       {"Показать все варианты (", ")? (y или n)", "yYдД", "nNнН", "^C"}},
      {"KOI8-R",
       {"KOI8-R", "KOI8-R", "CP1251"},
       {"\xF0\xCF\xCB\xC1\xDA\xC1\xD4\xD8 \xD7\xD3\xC5 \xD7\xC1\xD2\xC9\xC1\xCE\xD4\xD9 (",
        ")? (y \xC9\xCC\xC9 n)", "y\x59\xC4\xE4", "n\x4E\xCE\xEE", "^C"}},
      {"an output in another encoding than the terminal's",
       {"UTF-8", "CP1251", "CP1251"},
       {"Показать все варианты (", ")? (y или n)", "yYдД", "nNнН", "^C"}},
      {"a terminal without Cyrillic",
       {"ISO-8859-1", "ISO-8859-1", "CP1251"},
       {"???????? ??? ???????? (", ")? (y ??? n)", "yY", "nN", "^C"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EditorConsole console({"help\n"}, c.encodings);
    console.dialogue.ReadCommandLine(kWords);
    ASSERT_EQ(console.input.requests.size(), 1u);
    const platform::EditorTexts& texts = console.input.requests[0].texts;
    EXPECT_EQ(texts.listing_question_start, c.texts.listing_question_start);
    EXPECT_EQ(texts.listing_question_end, c.texts.listing_question_end);
    EXPECT_EQ(texts.yes_letters, c.texts.yes_letters);
    EXPECT_EQ(texts.no_letters, c.texts.no_letters);
    EXPECT_EQ(texts.dropped_line_mark, c.texts.dropped_line_mark);
  }
}

// An answer dropped with the interrupt key gives its command up, whatever
// the question; a failing editor fails the read. Neither is the end of the
// input, and the next read asks the editor again.
TEST(DialogueWithLineEditor, ADroppedAnswerGivesTheCommandUpAndAFailureFailsTheRead) {
  using Kind = platform::LineAnswer::Kind;
  const std::vector<std::function<void(Dialogue&)>> reads = {
      [](Dialogue& d) { d.ReadTextLine(); },
      [](Dialogue& d) { d.ReadNameLine(50); },
      [](Dialogue& d) {
        d.ReadTokenLine<int>(20, [](std::string_view) { return std::optional<int>(1); });
      },
  };
  for (std::size_t i = 0; i < reads.size(); ++i) {
    SCOPED_TRACE(i);
    EditorConsole console({});
    console.input = MemoryLineEditor(std::vector<platform::LineAnswer>{
        {.kind = Kind::kDropped},
        {.kind = Kind::kError, .error = EISDIR},
        {.kind = Kind::kLine, .text = "7\n"},
    });
    EXPECT_THROW(reads[i](console.dialogue), CommandCancelled);
    EXPECT_THROW(reads[i](console.dialogue), EInOutError);
    EXPECT_FALSE(console.dialogue.InputExhausted());
    EXPECT_EQ(console.dialogue.ReadTextLine(), u"7");
    EXPECT_EQ(console.input.requests.size(), 3u);
  }
}

// With the user's terminal known beside a piped output.
struct UsersTerminal {
  MemorySink users_terminal{true};
};
struct BesideAPipe : UsersTerminal, EditorConsole {
  explicit BesideAPipe(const std::vector<std::string>& lines,
                       Dialogue::Encodings encodings = {"UTF-8", "UTF-8", "CP1251"})
      : EditorConsole(lines, encodings, false, &users_terminal) {}
};

// On Windows a redirected output speaks the ANSI code page, the console UTF-8.
TEST(DialogueBesideAPipe, HandsTheQuestionOverInTheInputsEncoding) {
  BesideAPipe console({"\n"}, {"UTF-8", "CP1251", "CP1251"});
  console.dialogue.WritePrompt(u"Да? ");
  console.dialogue.ReadCommandLine(kWords);
  ASSERT_EQ(console.input.requests.size(), 1u);
  EXPECT_EQ(console.input.requests[0].prompt, "Да? ");
  EXPECT_THAT(console.input.requests[0].words, ::testing::ElementsAre("help", "print", "exit"));
  EXPECT_EQ(console.output.bytes(), "\xC4\xE0? ");
}

// What is for the user alone reaches the user's terminal or the editor, and
// never the output; where the output is the terminal it is written there.
TEST(DialogueBesideAPipe, TellsTheUserAloneAndPromptsAgainWithoutTheOutput) {
  BesideAPipe console({"exit\n", "exit\n"});
  console.dialogue.WritePrompt(u">");
  console.dialogue.ReadCommandLine(kWords);
  console.dialogue.TellUser(u"Список изменён");
  console.dialogue.PromptUserAlone(u">");
  console.dialogue.ReadCommandLine(kWords);
  ASSERT_EQ(console.input.requests.size(), 2u);
  EXPECT_EQ(console.input.requests[1].prompt, ">");
  console.dialogue.FlushOutput();
  EXPECT_EQ(console.output.bytes(), ">");
  EXPECT_EQ(console.users_terminal.bytes(), "Список изменён\r\n");

  EditorConsole on_terminal({"exit\n"});
  on_terminal.dialogue.TellUser(u"Список изменён");
  on_terminal.dialogue.PromptUserAlone(u">");
  on_terminal.dialogue.ReadCommandLine(kWords);
  EXPECT_EQ(on_terminal.output.bytes(), "Список изменён\r\n");
  EXPECT_EQ(on_terminal.input.requests[0].prompt, ">");
}

// A prompt for the user alone serves the one read after it: where the
// answer was typed ahead it is not drawn, and no later read inherits it.
TEST(DialogueBesideAPipe, APromptForTheUserAloneServesOneReadOnly) {
  BesideAPipe console({"exit\nhelp\n", "print\n"});
  console.dialogue.PromptUserAlone(u">");
  console.dialogue.ReadCommandLine(kWords);
  console.dialogue.PromptUserAlone(u">");
  console.dialogue.ReadCommandLine(kWords);
  console.dialogue.WritePrompt(u"?");
  console.dialogue.ReadCommandLine(kWords);
  ASSERT_EQ(console.input.requests.size(), 2u);
  EXPECT_EQ(console.input.requests[0].prompt, ">");
  EXPECT_EQ(console.input.requests[1].prompt, "?");
}

}  // namespace
}  // namespace tarvila::test

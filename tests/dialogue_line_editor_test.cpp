// The dialogue in front of a line editor, which draws the prompts itself:
// what it writes, and what it hands over with each line it asks for.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/dialogue.h"
#include "memory_streams.h"

namespace tarvila::test {
namespace {

using LineRequest = platform::ByteSource::LineRequest;

// Hands out one input piece per line and keeps every request it was given.
class EditorSource final : public platform::ByteSource {
 public:
  explicit EditorSource(std::vector<std::string> lines) : lines_(std::move(lines), true) {}

  ReadResult Read(char* buffer, std::size_t capacity) override {
    requests_at_read.push_back(requests.size());
    return lines_.Read(buffer, capacity);
  }
  bool IsTerminal() const override { return true; }
  bool DrawsPrompt() const override { return true; }
  void PrepareLine(LineRequest request) override { requests.push_back(std::move(request)); }

  std::vector<LineRequest> requests;
  std::vector<std::size_t> requests_at_read;  // how many requests each read followed

 private:
  MemorySource lines_;
};

struct EditorConsole {
  explicit EditorConsole(std::vector<std::string> lines,
                         Dialogue::Encodings encodings = {"UTF-8", "UTF-8", "CP1251"},
                         bool output_terminal = true)
      : input(std::move(lines)), output(output_terminal), dialogue(input, output, encodings) {}

  EditorSource input;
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
  EXPECT_EQ(console.input.requests_at_read, (std::vector<std::size_t>{1, 2}));
}

TEST(DialogueWithLineEditor, EndOfInputKeyGetsTheLineEndTheEditorDoesNotEcho) {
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
  ASSERT_EQ(console.input.requests.size(), 2u);
  EXPECT_TRUE(console.input.requests[0].command);
  EXPECT_FALSE(console.input.requests[1].command);
}

// With the user's terminal known beside a piped output.
struct BesideAPipe : EditorConsole {
  explicit BesideAPipe(std::vector<std::string> lines,
                       Dialogue::Encodings encodings = {"UTF-8", "UTF-8", "CP1251"})
      : EditorConsole(std::move(lines), encodings, false) {
    dialogue.SetUsersTerminal(users_terminal);
  }

  MemorySink users_terminal{true};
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

#include <errno.h>
#include <histedit.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <cwchar>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/descriptors_posix.h"
#include "platform/encoding.h"
#include "platform/interruptible_waits_posix.h"
#include "terminal/completion.h"
#include "terminal/editor_settings.h"
#include "terminal/history_file.h"
#include "terminal/key_reader.h"
#include "terminal/key_sequences.h"
#include "terminal/line_editor.h"
#include "terminal/terminal_signals.h"
#include "terminal/typed_text.h"
#include "terminal/users_terminal_posix.h"
#include "terminal/window_size_posix.h"

namespace tarvila::terminal {

namespace {

constexpr int kHistorySize = 1000;
// Wide, as given to el_wset: the library keeps these very strings, where
// el_set would copy them and never free the copies.
constexpr const wchar_t* kCompleteFunction = L"tarvila-complete";
constexpr const wchar_t* kEndOrDeleteFunction = L"tarvila-end-or-delete";
constexpr char kEndOfInputMark = '\x1A';  // Ctrl+Z, which the dialogue takes as the end

// How long the prompt waits for the reader of a piped output to take what
// the program wrote, so that a reader that shows it (tee) has it on the
// screen first; one that reads nothing holds the prompt up no longer.
constexpr int kReaderPatience = 200;  // milliseconds

// What a terminal that tells no size is taken for.
constexpr WindowSize kUntoldWindow{.rows = 24, .columns = 80};

std::size_t WindowWidth(int screen) {
  return WindowOf(screen).value_or(kUntoldWindow).columns;
}

// The library decodes the prompt and the typed keys by the character type of
// the current locale, which must therefore speak the console's encoding. The
// console speaks UTF-8 where the locale is plain C, so the library gets
// C.UTF-8 there; it fails on anything but ASCII in the C locale itself.
locale_t EditorLocale(const std::string& console_encoding) {
  const locale_t current = duplocale(LC_GLOBAL_LOCALE);
  if (current == locale_t{}) return {};
  if (platform::SameEncoding(nl_langinfo_l(CODESET, current), console_encoding)) return current;
  if (platform::SameEncoding(console_encoding, "UTF-8")) {
    // On success the new locale takes `current` over.
    const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", current);
    if (utf8 != locale_t{}) return utf8;
  }
  freelocale(current);
  return {};
}

// Every call into the library runs in the editor's locale; the rest of the
// program keeps the user's.
class LocaleScope {
 public:
  explicit LocaleScope(locale_t locale) : previous_(uselocale(locale)) {}
  ~LocaleScope() { uselocale(previous_); }
  LocaleScope(const LocaleScope&) = delete;
  LocaleScope& operator=(const LocaleScope&) = delete;

 private:
  locale_t previous_;
};

// One line of the editor is one answer. The dialogue ends an answer at a
// line feed or an end-of-input mark, and the editor's buffer may hold either
// inside the line (inserted after Ctrl+V, as a key macro of the user's
// settings can do where the terminal would turn a typed line feed into a
// carriage return): each becomes the replacement character there, as a byte
// that decodes to nothing does, and the line gets its one line feed at the
// end.
std::string AsOneLine(std::string_view line) {
  if (line.ends_with('\n')) line.remove_suffix(1);
  char replacement[MB_LEN_MAX];
  std::mbstate_t state{};
  std::size_t size = std::wcrtomb(replacement, ReplacementCharacter(), &state);
  if (size == static_cast<std::size_t>(-1)) {
    replacement[0] = '?';
    size = 1;
  }
  std::string one_line;
  for (const char c : line) {
    if (c == '\n' || c == kEndOfInputMark) {
      one_line.append(replacement, size);
    } else {
      one_line += c;
    }
  }
  one_line += '\n';
  return one_line;
}

class LibeditLineEditor final : public platform::LineEditor {
 public:
  // Draws on `screen`, which it owns unless it is standard output.
  LibeditLineEditor(locale_t locale, int screen, FILE* screen_file);
  ~LibeditLineEditor() override;
  LibeditLineEditor(const LibeditLineEditor&) = delete;
  LibeditLineEditor& operator=(const LibeditLineEditor&) = delete;

  bool Ready() const { return editor_ != nullptr && commands_ != nullptr && answers_ != nullptr; }

  platform::LineAnswer ReadLine(const platform::LineRequest& request) override;
  bool InterruptRequested() const override { return platform::interrupt_requested != 0; }

 private:
  static char* Prompt(EditLine* editor);
  static int ReadKey(EditLine* editor, wchar_t* key);
  static unsigned char OnTab(EditLine* editor, int key);
  static unsigned char OnCtrlD(EditLine* editor, int key);
  static LibeditLineEditor& Of(EditLine* editor);

  EditLine* OpenQuietly();
  void Configure();
  void UnbindCommandLine();
  void BindEditorKeys(bool vi);
  void OpenLastingHistory();
  int NextKey(wchar_t& key);
  TypedByte WaitForByte(const KeySignalsHeld& held, int patience);
  void StopForTheShell();
  void StartBesideOutput();
  void Show(std::string_view text);
  std::size_t RowsAboveCursor(std::size_t width) const;
  void DrawLineAgain(std::size_t rows_up);
  platform::LineAnswer ReadEditedLine();
  void Remember(std::string_view command);
  void ListCandidates(const std::vector<Candidate>& candidates);
  bool AnsweredYes(std::size_t count);

  locale_t locale_;
  int screen_;
  FILE* screen_file_;
  bool beside_output_;  // the output goes elsewhere: this terminal shows only what the editor draws
  InterruptAndResizeCaught signals_;
  EditLine* editor_ = nullptr;
  History* commands_ = nullptr;
  History* answers_ = nullptr;  // stays empty: Up and Down find nothing in an answer
  std::optional<HistoryFile> lasting_;
  bool busy_told_ = false;  // the history file was found locked by another program
  std::string last_command_;
  // The line being read, while ReadLine lasts: the library's callbacks draw
  // its prompt and complete by it.
  const platform::LineRequest* request_ = nullptr;
  KeyReader keys_;
  bool dropping_line_ = false;  // Ctrl+C ended the line being read
  TabCompletion completion_;
};

// "~/" in a file name is completed in the home folder that the rest of the
// program takes it for.
std::string HomeFolder() {
  const char* home = getenv("HOME");
  return home != nullptr ? home : "";
}

LibeditLineEditor::LibeditLineEditor(locale_t locale, int screen, FILE* screen_file)
    : locale_(locale),
      screen_(screen),
      screen_file_(screen_file),
      beside_output_(screen != STDOUT_FILENO),
      completion_(ReadFolder, HomeFolder()) {
  LocaleScope scope(locale_);
  commands_ = history_init();
  answers_ = history_init();
  editor_ = OpenQuietly();
  if (Ready()) {
    Configure();
    OpenLastingHistory();
  }
}

// A terminal type the system has no description of leaves the library with
// a plain terminal's settings and an English note about it on its error
// stream; the line is edited on such a terminal all the same, and the note is
// not for the user of this program. Later notes (of the user's settings)
// reach the standard error.
EditLine* LibeditLineEditor::OpenQuietly() {
  FILE* quiet = std::fopen("/dev/null", "w");
  EditLine* editor = el_init("tarvila", stdin, screen_file_, quiet != nullptr ? quiet : stderr);
  if (quiet != nullptr) {
    if (editor != nullptr) el_set(editor, EL_SETFP, 2, stderr);
    std::fclose(quiet);
  }
  return editor;
}

LibeditLineEditor::~LibeditLineEditor() {
  {
    LocaleScope scope(locale_);
    // Puts the terminal back as it was found.
    if (editor_ != nullptr) el_end(editor_);
    if (commands_ != nullptr) history_end(commands_);
    if (answers_ != nullptr) history_end(answers_);
  }
  freelocale(locale_);
  if (beside_output_) std::fclose(screen_file_);
}

void LibeditLineEditor::Configure() {
  HistEvent event;
  history(commands_, &event, H_SETSIZE, kHistorySize);
  history(commands_, &event, H_SETUNIQUE, 1);
  el_set(editor_, EL_CLIENTDATA, this);
  el_set(editor_, EL_EDITOR, "emacs");
  // Ctrl+Z finds the terminal restored and the line drawn again after fg.
  el_set(editor_, EL_SIGNAL, 1);
  el_set(editor_, EL_GETCFN, &LibeditLineEditor::ReadKey);
  // Between lines, while a command runs, a Ctrl+C must neither throw away
  // the lines of a listing already on their way to the screen (the system
  // does so by default) nor write "^C" into the middle of one.
  el_set(editor_, EL_SETTY, "-x", "+noflsh", "-echoctl", nullptr);
  el_set(editor_, EL_PROMPT, &LibeditLineEditor::Prompt);
  el_wset(editor_, EL_ADDFN, kCompleteFunction, L"Complete a command word or a file name",
          &LibeditLineEditor::OnTab);
  el_wset(editor_, EL_BIND, L"^I", kCompleteFunction, nullptr);
  el_wset(editor_, EL_ADDFN, kEndOrDeleteFunction, L"End of input, or delete a character",
          &LibeditLineEditor::OnCtrlD);
  el_wset(editor_, EL_BIND, L"^D", kEndOrDeleteFunction, nullptr);
  UnbindCommandLine();
  BindEditorKeys(false);
  // Last, so that the user's own bindings win.
  ApplyUserSettings(editor_);
  // Switching to vi drops every binding made before: the special keys must
  // still reach the editor in either of its modes.
  const char* mode = nullptr;
  if (el_get(editor_, EL_EDITOR, &mode) == 0 && mode != nullptr && std::strcmp(mode, "vi") == 0) {
    BindEditorKeys(true);
  }
}

// Alt+X (ESC, then x) opens the library's own command line, on which the
// typed text is gone from the screen and no Enter gives a line to the
// dialogue. Every key either edits the line or does nothing.
void LibeditLineEditor::UnbindCommandLine() {
  for (const char* key : {"\\ex", "\\eX"}) el_set(editor_, EL_BIND, key, "ed-ignore", nullptr);
}

// The key reader hands every special key over as one of these sequences. In
// vi their ESC must stay the key that leaves the insert mode, so they are
// bound without it in the command mode, as the library binds the arrows.
void LibeditLineEditor::BindEditorKeys(bool vi) {
  constexpr std::string_view kEscape = "\\e";
  for (const EditorKey& key : kEditorKeys) {
    if (vi) {
      const std::string unescaped(std::string_view(key.bound).substr(kEscape.size()));
      el_set(editor_, EL_BIND, "-a", unescaped.c_str(), key.function, nullptr);
    } else {
      el_set(editor_, EL_BIND, key.bound, key.function, nullptr);
    }
  }
}

// A history file that cannot serve leaves the session with the history of
// this run alone, without a word: the dialogue's output is no place for it.
void LibeditLineEditor::OpenLastingHistory() {
  const std::optional<std::string> path =
      HistoryFilePath([](const char* name) -> const char* { return getenv(name); });
  if (!path) return;
  lasting_ = HistoryFile::Open(*path);
  if (!lasting_) return;
  HistEvent event;
  for (const std::string& command : lasting_->Lines()) {
    history(commands_, &event, H_ENTER, command.c_str());
  }
  if (!lasting_->Lines().empty()) last_command_ = lasting_->Lines().back();
}

LibeditLineEditor& LibeditLineEditor::Of(EditLine* editor) {
  void* self = nullptr;
  el_get(editor, EL_CLIENTDATA, &self);
  return *static_cast<LibeditLineEditor*>(self);
}

char* LibeditLineEditor::Prompt(EditLine* editor) {
  static char none[] = "";
  const platform::LineRequest* request = Of(editor).request_;
  // The library only reads the prompt.
  return request != nullptr ? const_cast<char*>(request->prompt.c_str()) : none;
}

int LibeditLineEditor::ReadKey(EditLine* editor, wchar_t* key) {
  return Of(editor).NextKey(*key);
}

// The library's own reader drops bytes it cannot decode; this one hands each
// over as a replacement character, as a pipe's reader does. Ctrl+C ends the
// line (the caller drops it), so that the library moves below it first. The
// special keys reach the library as the sequences it binds, whatever the
// terminal sent, and the keys it has no use for not at all: its own lookup
// would insert the rest of a sequence it does not know into the line.
int LibeditLineEditor::NextKey(wchar_t& key) {
  // A line ending, for as long as the library asks: in a search or in the
  // middle of a key sequence the first one may not end the line yet.
  if (dropping_line_) {
    key = L'\n';
    return 1;
  }
  KeySignalsHeld held;
  StopCaught stop;
  const KeyReader::Key next =
      keys_.Next([this, &held](int patience) { return WaitForByte(held, patience); });
  switch (next.kind) {
    case KeyReader::Key::Kind::kKey:
      key = next.key;
      return 1;
    case KeyReader::Key::Kind::kInterrupt:
      platform::interrupt_requested = 0;
      dropping_line_ = true;
      // Marks the dropped text, as shells do, so that it is not taken for a
      // line that was entered.
      Show(request_->texts.dropped_line_mark);
      key = L'\n';
      return 1;
    case KeyReader::Key::Kind::kEnd:
      return 0;
    case KeyReader::Key::Kind::kError:
      break;
  }
  return -1;
}

// Waits at most `patience` milliseconds (for ever when negative) for a typed
// byte, meanwhile drawing the line again after a new size of the window and
// stopping for Ctrl+Z.
TypedByte LibeditLineEditor::WaitForByte(const KeySignalsHeld& held, int patience) {
  // The held signals come through only while the wait lasts, and end it.
  const platform::Patience wait{.milliseconds = patience, .signals = held.previous()};
  for (;;) {
    if (platform::interrupt_requested != 0) return {TypedByte::Kind::kInterrupt};
    if (TakeSizeChange()) {
      el_resize(editor_);
      DrawLineAgain(RowsAboveCursor(WindowWidth(screen_)));
    }
    if (TakeStopRequest()) StopForTheShell();
    char byte = 0;
    platform::ByteSource::ReadResult got{.error = platform::WaitFor(STDIN_FILENO, POLLIN, wait)};
    // Ready: a byte, unless another reader of the terminal took it first.
    if (got.error == 0) got = platform::ReadSome(STDIN_FILENO, &byte, 1, wait);
    if (got.error == EINTR) continue;  // a held signal came: its note first
    if (got.error == ETIMEDOUT) return {TypedByte::Kind::kTimeout};
    if (got.error != 0) {
      errno = got.error;
      return {TypedByte::Kind::kError};
    }
    if (got.count == 0) return {TypedByte::Kind::kEnd};
    return {TypedByte::Kind::kByte, byte};
  }
}

// The shell writes its own lines below the typed one while the program is
// stopped; after fg the prompt and the line come again on a row of their own.
void LibeditLineEditor::StopForTheShell() {
  const LineInfo* info = el_line(editor_);
  const std::size_t width = WindowWidth(screen_);
  const std::size_t prompt = ColumnsOnTerminal(request_->prompt);
  const std::size_t to_cursor =
      prompt +
      ColumnsOnTerminal({info->buffer, static_cast<std::size_t>(info->cursor - info->buffer)});
  const std::size_t to_end =
      prompt +
      ColumnsOnTerminal({info->buffer, static_cast<std::size_t>(info->lastchar - info->buffer)});
  Show(std::string(to_end / width - to_cursor / width, '\n') + "\r\n");
  el_set(editor_, EL_PREP_TERM, 0);
  StopUntilContinued();
  el_set(editor_, EL_PREP_TERM, 1);
  DrawLineAgain(0);
}

// What the editor writes on the screen beside the library's drawing, after
// what the library has drawn.
void LibeditLineEditor::Show(std::string_view text) {
  std::fflush(screen_file_);
  [[maybe_unused]] const int error = platform::WriteAll(screen_, text.data(), text.size());
}

// The output's reader may show the output on this terminal too (tee): what
// it has is let onto the screen first, and the prompt is drawn from the
// start of the row, over the question the reader showed there, rather than
// after it. Where the output goes to a file the row is empty anyway. The
// terminal stops echoing first: what the user types as soon as the reader
// shows the question comes after the prompt, not before it.
void LibeditLineEditor::StartBesideOutput() {
  StopCaught stop;
  {
    // The keys' signals are noted when the wait is over, so that Ctrl+Z
    // never leaves the shell a terminal that does not echo.
    KeySignalsHeld held;
    el_set(editor_, EL_PREP_TERM, 1);
    AwaitReaderOf(STDOUT_FILENO, kReaderPatience);
  }
  if (TakeStopRequest()) {
    KeySignalsHeld held;
    el_set(editor_, EL_PREP_TERM, 0);
    StopUntilContinued();
    el_set(editor_, EL_PREP_TERM, 1);
  }
  Show("\r");
}

// Where the cursor is in a window `width` columns wide, in rows below the
// start of the prompt. Terminals that wrap their rows anew at a new width
// (tmux, screen, most of those in desktops) keep the cursor on the same
// character of the line, and so it is found there.
std::size_t LibeditLineEditor::RowsAboveCursor(std::size_t width) const {
  const LineInfo* info = el_line(editor_);
  const std::size_t before =
      ColumnsOnTerminal(request_->prompt) +
      ColumnsOnTerminal({info->buffer, static_cast<std::size_t>(info->cursor - info->buffer)});
  return before / width;
}

// Clears from the start of the prompt, `rows_up` rows above the cursor, to
// the end of the screen, and has the library draw the prompt and the line
// there as on an empty screen.
void LibeditLineEditor::DrawLineAgain(std::size_t rows_up) {
  std::string clear = "\r";
  if (rows_up > 0) clear += "\x1b[" + std::to_string(rows_up) + "A";
  clear += "\x1b[J";
  std::fputs(clear.c_str(), screen_file_);
  el_set(editor_, EL_REFRESH);
}

unsigned char LibeditLineEditor::OnTab(EditLine* editor, int) {
  LibeditLineEditor& self = Of(editor);
  const LineInfo* info = el_line(editor);
  // Only the end of the line is completed.
  if (info->cursor != info->lastchar) return CC_ERROR;
  const std::string typed(info->buffer, info->cursor);
  const TabAction action = self.completion_.Press(*self.request_, typed);
  switch (action.kind) {
    case TabAction::Kind::kRefuse:
      return CC_ERROR;
    case TabAction::Kind::kInsert:
      el_insertstr(editor, action.insertion.c_str());
      return CC_REFRESH;
    case TabAction::Kind::kComplete:
      return CC_NORM;
    case TabAction::Kind::kBeep:
      return CC_REFRESH_BEEP;
    case TabAction::Kind::kList:
      self.ListCandidates(action.candidates);
      return CC_NORM;
  }
  return CC_ERROR;
}

// On an empty line the end-of-input key shows nothing, as it does on a
// terminal without the editor; elsewhere it deletes the character under the
// cursor.
unsigned char LibeditLineEditor::OnCtrlD(EditLine* editor, int) {
  const LineInfo* info = el_line(editor);
  if (info->buffer == info->lastchar) return CC_EOF;
  if (info->cursor == info->lastchar) return CC_ERROR;
  el_cursor(editor, 1);
  el_deletestr(editor, 1);
  return CC_REFRESH;
}

platform::LineAnswer LibeditLineEditor::ReadLine(const platform::LineRequest& request) {
  LocaleScope scope(locale_);
  request_ = &request;
  platform::LineAnswer answer = ReadEditedLine();
  request_ = nullptr;
  return answer;
}

platform::LineAnswer LibeditLineEditor::ReadEditedLine() {
  using Kind = platform::LineAnswer::Kind;
  const bool command = request_->command;
  el_set(editor_, EL_HIST, history, command ? commands_ : answers_);
  // A Ctrl+C pressed while the last command ran has had its effect, if any;
  // what was typed ahead goes with it, as the system would have dropped it.
  if (platform::interrupt_requested != 0) tcflush(STDIN_FILENO, TCIFLUSH);
  platform::interrupt_requested = 0;
  // The question may be on the screen already: from here the keys are its.
  if (beside_output_) StartBesideOutput();
  int count = 0;
  const char* line = nullptr;
  do {
    // A command line dropped by Ctrl+C is asked for again with the same
    // prompt; an answer dropped so gives its command up.
    dropping_line_ = false;
    completion_.StartLine();
    errno = 0;
    line = el_gets(editor_, &count);
  } while (dropping_line_ && command);
  if (dropping_line_) {
    dropping_line_ = false;
    return {.kind = Kind::kDropped};
  }
  if (line == nullptr || count <= 0) {
    // Nothing read without a failure is the end-of-input key, which the
    // terminal does not echo: the next prompt goes on a row of its own. On
    // the output's own terminal the dialogue writes that line end.
    if (count == 0 && beside_output_) Show("\r\n");
    if (count < 0) return {.kind = Kind::kError, .error = errno != 0 ? errno : EIO};
    return {.kind = Kind::kEnd};
  }
  std::string text = AsOneLine(std::string_view(line, static_cast<std::size_t>(count)));
  if (command) Remember(text);
  return {.kind = Kind::kLine, .text = std::move(text)};
}

void LibeditLineEditor::Remember(std::string_view command) {
  if (!command.empty() && command.back() == '\n') command.remove_suffix(1);
  if (command.empty()) return;
  HistEvent event;
  history(commands_, &event, H_ENTER, std::string(command).c_str());
  if (command == last_command_) return;
  last_command_ = command;
  if (!lasting_) return;
  const auto interrupted = [] { return platform::interrupt_requested != 0; };
  if (lasting_->Add(last_command_, interrupted) == HistoryWrite::kBusy && !busy_told_) {
    // Once: the history is a courtesy, and the commands wait for its next write.
    busy_told_ = true;
    std::fputs(request_->texts.history_busy.c_str(), stderr);
    std::fflush(stderr);
  }
}

// Below the line, in columns that fit the window, sorted; a list longer than
// the window or than a hundred names only when the user asks for it. Then the
// prompt and the line again below it.
void LibeditLineEditor::ListCandidates(const std::vector<Candidate>& candidates) {
  const WindowSize window = WindowOf(screen_).value_or(kUntoldWindow);
  const std::vector<std::string> rows = ListingRows(candidates, window.columns);
  // Tab completes only at the end of the line, so the cursor is on its last row.
  std::fputs("\n", screen_file_);
  if (!ListingAsksFirst(candidates.size(), rows.size(), window.rows) ||
      AnsweredYes(candidates.size())) {
    for (const std::string& row : rows) {
      std::fputs(row.c_str(), screen_file_);
      std::fputs("\n", screen_file_);
    }
  }
  // A line dropped at the question ends below it.
  if (!dropping_line_) DrawLineAgain(0);
}

// `bytes`, in the editor's locale, as the keys that type them.
std::wstring AsKeys(std::string_view bytes) {
  TypedTextDecoder decoder;
  std::wstring keys;
  for (const char byte : bytes) decoder.Feed(byte, keys);
  return keys;
}

// Asks whether to list `count` candidates, as shells ask.
bool LibeditLineEditor::AnsweredYes(std::size_t count) {
  const platform::EditorTexts& texts = request_->texts;
  const std::string question =
      texts.listing_question_start + std::to_string(count) + texts.listing_question_end;
  std::fputs(question.c_str(), screen_file_);
  std::fflush(screen_file_);
  const std::wstring yes = AsKeys(texts.yes_letters);
  const std::wstring no = AsKeys(texts.no_letters);
  for (;;) {
    wchar_t key = 0;
    if (NextKey(key) != 1) {
      std::fputs("\n", screen_file_);
      return false;
    }
    // Ctrl+C drops the line as it would have without the question.
    if (dropping_line_) return false;
    const std::optional<bool> answer = ListingAnswer(key, yes, no);
    if (!answer) {
      std::fputs("\a", screen_file_);
      std::fflush(screen_file_);
      continue;
    }
    // A special key says no, and the rest of its sequence goes with it.
    if (key == L'\x1b') keys_.DropRestOfSequence();
    std::fputs("\n", screen_file_);
    return *answer;
  }
}

}  // namespace

std::unique_ptr<platform::LineEditor> OpenLineEditor(const std::string& console_encoding,
                                                     int screen) {
  FILE* screen_file = screen == STDOUT_FILENO ? stdout : fdopen(screen, "w");
  if (screen_file == nullptr) {
    close(screen);
    return nullptr;
  }
  const locale_t locale = EditorLocale(console_encoding);
  if (locale == locale_t{}) {
    if (screen_file != stdout) std::fclose(screen_file);
    return nullptr;
  }
  // From here the editor closes the screen, also when it is not ready.
  auto editor = std::make_unique<LibeditLineEditor>(locale, screen, screen_file);
  if (!editor->Ready()) return nullptr;
  return editor;
}

}  // namespace tarvila::terminal

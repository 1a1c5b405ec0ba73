#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <histedit.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <cwchar>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/descriptors_posix.h"
#include "platform/encoding.h"
#include "platform/history_file.h"
#include "platform/line_editor.h"
#include "platform/typed_text.h"

namespace tarvila::platform {

namespace {

constexpr int kHistorySize = 1000;
constexpr const char* kCompleteFunction = "tarvila-complete";
constexpr const char* kEndOrDeleteFunction = "tarvila-end-or-delete";
constexpr char kEndOfInputMark = '\x1A';  // Ctrl+Z, which the dialogue takes as the end

// What Ctrl+Left and Ctrl+Right (and the same with Alt) send: xterm, GNOME
// Terminal and tmux, then rxvt, then older xterms.
constexpr std::array<const char*, 10> kWordLeftRight = {
    "\\e[1;5D", "\\e[1;5C", "\\e[1;3D", "\\e[1;3C", "\\eOd",
    "\\eOc",    "\\e\\e[D", "\\e\\e[C", "\\e[5D",   "\\e[5C",
};

// Ctrl+C and a new size of the terminal, noted for the editor and the
// listings to act on when they can.
volatile sig_atomic_t interrupt_requested = 0;
volatile sig_atomic_t size_changed = 0;

extern "C" void NoteInterrupt(int) {
  interrupt_requested = 1;
}
extern "C" void NoteSizeChange(int) {
  size_changed = 1;
}

// While the editor is open, Ctrl+C no longer ends the program: a typed line
// or a listing can be dropped without losing the cities. The handlers restart
// interrupted calls, so a save or a load in progress never sees the key.
class SignalCatcher {
 public:
  SignalCatcher() {
    Catch(SIGINT, NoteInterrupt, previous_interrupt_);
    Catch(SIGWINCH, NoteSizeChange, previous_size_change_);
  }
  ~SignalCatcher() {
    sigaction(SIGINT, &previous_interrupt_, nullptr);
    sigaction(SIGWINCH, &previous_size_change_, nullptr);
  }
  SignalCatcher(const SignalCatcher&) = delete;
  SignalCatcher& operator=(const SignalCatcher&) = delete;

 private:
  static void Catch(int signal, void (*handler)(int), struct sigaction& previous) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, &previous);
  }

  struct sigaction previous_interrupt_ {};
  struct sigaction previous_size_change_ {};
};

// Keeps the two signals waiting outside the wait for a key, so that the
// check of their notes and the wait cannot miss one between them.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    sigaddset(&held, SIGINT);
    sigaddset(&held, SIGWINCH);
    sigprocmask(SIG_BLOCK, &held, &previous_);
  }
  ~SignalsHeld() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

  const sigset_t* previous() const { return &previous_; }

 private:
  sigset_t previous_;
};

// The library decodes the prompt and the typed keys by the character type of
// the current locale, which must therefore speak the console's encoding. The
// console speaks UTF-8 where the locale is plain C, so the library gets
// C.UTF-8 there; it fails on anything but ASCII in the C locale itself.
locale_t EditorLocale(const std::string& console_encoding) {
  const locale_t current = duplocale(LC_GLOBAL_LOCALE);
  if (current == locale_t{}) return {};
  if (SameEncoding(nl_langinfo_l(CODESET, current), console_encoding)) return current;
  if (SameEncoding(console_encoding, "UTF-8")) {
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

// What a Tab may complete to, and what a listing of the candidates shows.
struct Candidate {
  std::string text;
  std::string shown;
};

// Ends on a whole character, as the editor can insert nothing less.
std::string_view CommonPrefix(const std::vector<Candidate>& candidates) {
  std::string_view common = candidates.front().text;
  for (const Candidate& candidate : candidates) {
    const std::string_view text = candidate.text;
    const auto differ = std::mismatch(common.begin(), common.end(), text.begin(), text.end());
    common = common.substr(0, static_cast<std::size_t>(differ.first - common.begin()));
  }
  while (!common.empty() && !IsText(common)) common.remove_suffix(1);
  return common;
}

bool IsFolder(const std::string& folder, const dirent& entry) {
  if (entry.d_type == DT_DIR) return true;
  if (entry.d_type != DT_UNKNOWN && entry.d_type != DT_LNK) return false;
  struct stat status {};
  return stat((folder + "/" + entry.d_name).c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The files and folders whose path begins with `typed`, as a shell offers
// them: a folder with a slash after it, names that start with a dot only
// when the typed name does. A name with a control character in it is never
// offered: inserted, its line feeds would end the answer early and make the
// rest of the name answers to the questions after it, and listed, its escape
// sequences would drive the terminal.
std::vector<Candidate> FileCandidates(const std::string& typed) {
  const std::size_t slash = typed.rfind('/');
  const std::string folder_part = slash == std::string::npos ? "" : typed.substr(0, slash + 1);
  const std::string name_part = typed.substr(folder_part.size());
  const std::string folder = folder_part.empty() ? "." : folder_part;
  std::vector<Candidate> candidates;
  DIR* listing = opendir(folder.c_str());
  if (listing == nullptr) return candidates;
  while (const dirent* entry = readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == ".." || !name.starts_with(name_part)) continue;
    if (name.starts_with('.') && !name_part.starts_with('.')) continue;
    if (HoldsControlCharacter(name)) continue;
    const std::string shown = std::string(name) + (IsFolder(folder, *entry) ? "/" : "");
    candidates.push_back({folder_part + shown, shown});
  }
  closedir(listing);
  return candidates;
}

// The user's own settings: $EDITRC, else ~/.editrc, as every program built on
// the library reads them. Not for a program running with another's rights.
std::optional<std::string> EditrcPath() {
  if (getuid() != geteuid() || getgid() != getegid()) return std::nullopt;
  if (const char* chosen = getenv("EDITRC")) return chosen;
  if (const char* home = getenv("HOME"); home != nullptr && *home != '\0') {
    return std::string(home) + "/.editrc";
  }
  return std::nullopt;
}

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

// The library copies the words of a settings line into buffers of 1024
// characters (EL_BUFSIZ) without checking their length, and a longer word
// overruns its stack. No word of a line shorter than the buffers can.
constexpr std::size_t kLongestSettingsLine = 1023;  // bytes, without the line feed

// The lines of the user's settings file that the library can take. Only a
// regular file: the start must not wait on a pipe.
std::vector<std::string> SettingsLines(const std::string& path) {
  std::vector<std::string> lines;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return lines;
  struct stat status {};
  std::string bytes;
  if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
    char block[16 * 1024];
    for (;;) {
      const ByteSource::ReadResult got = ReadSome(fd, block, sizeof block);
      if (got.error != 0 || got.count == 0) break;
      bytes.append(block, got.count);
    }
  }
  close(fd);
  std::string_view rest = bytes;
  while (!rest.empty()) {
    const std::size_t end = std::min(rest.find('\n'), rest.size());
    if (end <= kLongestSettingsLine) lines.emplace_back(rest.substr(0, end));
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  return lines;
}

// What the library's own reading of the file does with each line, on lines
// that are safe to hand over: blank lines and comments pass, the first
// setting the library refuses ends the file.
void ApplySettings(EditLine* editor, const std::vector<std::string>& lines) {
  Tokenizer* words = tok_init(nullptr);
  if (words == nullptr) return;
  for (const std::string& line : lines) {
    const std::size_t start = line.find_first_not_of(" \t\r\f\v");
    if (start == std::string::npos || line[start] == '#') continue;
    int count = 0;
    const char** argv = nullptr;
    // A quote left open asks for more lines, which a setting never has.
    const bool whole = tok_str(words, line.c_str() + start, &count, &argv) == 0;
    const bool refused = whole && count > 0 && el_parse(editor, count, argv) == -1;
    tok_reset(words);
    if (refused) break;
  }
  tok_end(words);
}

class LibeditLineEditor final : public ByteSource {
 public:
  explicit LibeditLineEditor(locale_t locale);
  ~LibeditLineEditor() override;
  LibeditLineEditor(const LibeditLineEditor&) = delete;
  LibeditLineEditor& operator=(const LibeditLineEditor&) = delete;

  bool Ready() const { return editor_ != nullptr && commands_ != nullptr && answers_ != nullptr; }

  ReadResult Read(char* buffer, std::size_t capacity) override;
  bool IsTerminal() const override { return true; }
  bool DrawsPrompt() const override { return true; }
  void PrepareLine(LineRequest request) override { request_ = std::move(request); }
  bool InterruptRequested() const override { return interrupt_requested != 0; }
  bool TakeDroppedAnswer() override { return std::exchange(answer_dropped_, false); }

 private:
  static char* Prompt(EditLine* editor);
  static int ReadKey(EditLine* editor, wchar_t* key);
  static unsigned char OnTab(EditLine* editor, int key);
  static unsigned char OnCtrlD(EditLine* editor, int key);
  static LibeditLineEditor& Of(EditLine* editor);

  void Configure();
  void OpenLastingHistory();
  int NextKey(wchar_t& key);
  ReadResult ReadLine();
  void Remember(std::string_view command);
  unsigned char Complete(const std::vector<Candidate>& candidates);
  void ListCandidates(const std::vector<Candidate>& candidates);

  locale_t locale_;
  SignalCatcher signals_;
  EditLine* editor_ = nullptr;
  History* commands_ = nullptr;
  History* answers_ = nullptr;  // stays empty: Up and Down find nothing in an answer
  std::optional<HistoryFile> lasting_;
  std::string last_command_;
  LineRequest request_;
  TypedTextDecoder decoder_;
  std::wstring keys_;                    // decoded, not yet handed to the library
  bool dropping_line_ = false;           // Ctrl+C ended the line being read
  bool answer_dropped_ = false;          // and it was an answer
  std::string line_;                     // what the reader has not taken yet of the last line
  std::optional<std::string> tab_left_;  // the typed text as the last Tab left it
};

LibeditLineEditor::LibeditLineEditor(locale_t locale) : locale_(locale) {
  LocaleScope scope(locale_);
  commands_ = history_init();
  answers_ = history_init();
  editor_ = el_init("tarvila", stdin, stdout, stderr);
  if (Ready()) {
    Configure();
    OpenLastingHistory();
  }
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
  el_set(editor_, EL_ADDFN, kCompleteFunction, "Complete a command word or a file name",
         &LibeditLineEditor::OnTab);
  el_set(editor_, EL_BIND, "^I", kCompleteFunction, nullptr);
  el_set(editor_, EL_ADDFN, kEndOrDeleteFunction, "End of input, or delete a character",
         &LibeditLineEditor::OnCtrlD);
  el_set(editor_, EL_BIND, "^D", kEndOrDeleteFunction, nullptr);
  for (std::size_t i = 0; i < kWordLeftRight.size(); i += 2) {
    el_set(editor_, EL_BIND, kWordLeftRight[i], "ed-prev-word", nullptr);
    el_set(editor_, EL_BIND, kWordLeftRight[i + 1], "em-next-word", nullptr);
  }
  // Last, so that the user's own bindings win.
  if (const std::optional<std::string> editrc = EditrcPath()) {
    ApplySettings(editor_, SettingsLines(*editrc));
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
  return Of(editor).request_.prompt.data();
}

int LibeditLineEditor::ReadKey(EditLine* editor, wchar_t* key) {
  return Of(editor).NextKey(*key);
}

// The library's own reader drops bytes it cannot decode; this one hands each
// over as a replacement character, as a pipe's reader does. Ctrl+C ends the
// line (the caller drops it), so that the library moves below it first.
int LibeditLineEditor::NextKey(wchar_t& key) {
  // A line ending, for as long as the library asks: in a search or in the
  // middle of a key sequence the first one may not end the line yet.
  if (dropping_line_) {
    key = L'\n';
    return 1;
  }
  SignalsHeld held;
  while (keys_.empty()) {
    if (interrupt_requested != 0) {
      interrupt_requested = 0;
      decoder_.Reset();
      dropping_line_ = true;
      // Marks the dropped text, as shells do, so that it is not taken for a
      // line that was entered.
      static constexpr char kMark[] = "^C";
      [[maybe_unused]] const ssize_t written = write(STDOUT_FILENO, kMark, sizeof kMark - 1);
      key = L'\n';
      return 1;
    }
    if (size_changed != 0) {
      size_changed = 0;
      el_resize(editor_);
    }
    pollfd input{.fd = STDIN_FILENO, .events = POLLIN, .revents = 0};
    if (ppoll(&input, 1, nullptr, held.previous()) < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    char byte = 0;
    const ssize_t count = read(STDIN_FILENO, &byte, 1);
    if (count == 0) return 0;
    if (count < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return -1;
    }
    decoder_.Feed(byte, keys_);
  }
  key = keys_.front();
  keys_.erase(0, 1);
  return 1;
}

unsigned char LibeditLineEditor::OnTab(EditLine* editor, int) {
  LibeditLineEditor& self = Of(editor);
  const LineInfo* info = el_line(editor);
  // Only the end of the line is completed.
  if (info->cursor != info->lastchar) return CC_ERROR;
  const std::string typed(info->buffer, info->cursor);
  if (self.request_.file_name) return self.Complete(FileCandidates(typed));
  if (!self.request_.command) return CC_ERROR;  // a bell, never an invisible tab
  // A command is a whole line, so what lies before the cursor is the word.
  std::vector<Candidate> candidates;
  for (const std::string& word : self.request_.words) {
    if (word.starts_with(typed)) candidates.push_back({word, word});
  }
  return self.Complete(candidates);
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

ByteSource::ReadResult LibeditLineEditor::Read(char* buffer, std::size_t capacity) {
  if (line_.empty()) {
    const ReadResult result = ReadLine();
    if (line_.empty()) return result;
  }
  const std::size_t count = std::min(capacity, line_.size());
  std::memcpy(buffer, line_.data(), count);
  line_.erase(0, count);
  return {count, 0};
}

ByteSource::ReadResult LibeditLineEditor::ReadLine() {
  LocaleScope scope(locale_);
  el_set(editor_, EL_HIST, history, request_.command ? commands_ : answers_);
  // A Ctrl+C pressed while the last command ran has had its effect, if any;
  // what was typed ahead goes with it, as the system would have dropped it.
  if (interrupt_requested != 0) tcflush(STDIN_FILENO, TCIFLUSH);
  interrupt_requested = 0;
  int count = 0;
  const char* line = nullptr;
  const bool command = request_.command;
  do {
    // A command line dropped by Ctrl+C is asked for again with the same
    // prompt; an answer dropped so gives its command up.
    dropping_line_ = false;
    tab_left_.reset();
    errno = 0;
    line = el_gets(editor_, &count);
  } while (dropping_line_ && command);
  request_ = LineRequest{};
  if (dropping_line_) {
    dropping_line_ = false;
    answer_dropped_ = true;
    return {0, 0};
  }
  if (line == nullptr || count <= 0) {
    // Nothing read without a failure is the end-of-input key.
    return {0, count < 0 ? (errno != 0 ? errno : EIO) : 0};
  }
  line_ = AsOneLine(std::string_view(line, static_cast<std::size_t>(count)));
  if (command) Remember(line_);
  return {0, 0};
}

void LibeditLineEditor::Remember(std::string_view command) {
  if (!command.empty() && command.back() == '\n') command.remove_suffix(1);
  if (command.empty()) return;
  HistEvent event;
  history(commands_, &event, H_ENTER, std::string(command).c_str());
  if (command == last_command_) return;
  last_command_ = command;
  if (lasting_) lasting_->Add(last_command_);
}

// The first Tab adds what all candidates share; a Tab that can add nothing
// lists the candidates when it follows another such Tab.
unsigned char LibeditLineEditor::Complete(const std::vector<Candidate>& candidates) {
  const LineInfo* info = el_line(editor_);
  const std::string typed(info->buffer, info->cursor);
  if (candidates.empty()) return CC_ERROR;
  const std::string_view common = CommonPrefix(candidates);
  if (common.size() > typed.size()) {
    el_insertstr(editor_, std::string(common.substr(typed.size())).c_str());
    tab_left_ = std::string(common);
    return CC_REFRESH;
  }
  const bool repeated = tab_left_ == typed;
  tab_left_ = typed;
  if (candidates.size() == 1) return CC_NORM;
  if (!repeated) return CC_REFRESH_BEEP;
  ListCandidates(candidates);
  return CC_REDISPLAY;
}

void LibeditLineEditor::ListCandidates(const std::vector<Candidate>& candidates) {
  std::vector<std::string_view> sorted;
  for (const Candidate& candidate : candidates) sorted.push_back(candidate.shown);
  std::sort(sorted.begin(), sorted.end());
  std::string list = "\n";
  for (std::string_view shown : sorted) {
    if (list.size() > 1) list += "  ";
    list += ShownOnTerminal(shown);
  }
  list += "\n";
  FILE* output = nullptr;
  el_get(editor_, EL_GETFP, 1, &output);
  std::fputs(list.c_str(), output);
  std::fflush(output);
}

}  // namespace

std::unique_ptr<ByteSource> OpenLineEditor(const std::string& console_encoding) {
  const locale_t locale = EditorLocale(console_encoding);
  if (locale == locale_t{}) return nullptr;
  auto editor = std::make_unique<LibeditLineEditor>(locale);
  if (!editor->Ready()) return nullptr;
  return editor;
}

}  // namespace tarvila::platform

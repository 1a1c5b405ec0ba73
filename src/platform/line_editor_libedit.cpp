#include <errno.h>
#include <histedit.h>
#include <langinfo.h>
#include <locale.h>
#include <stdio.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/encoding.h"
#include "platform/line_editor.h"

namespace tarvila::platform {

namespace {

constexpr int kHistorySize = 1000;
constexpr const char* kCompleteFunction = "tarvila-complete";
constexpr const char* kEndOrDeleteFunction = "tarvila-end-or-delete";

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

std::string_view CommonPrefix(const std::vector<std::string_view>& words) {
  std::string_view common = words.front();
  for (std::string_view word : words) {
    const auto differ = std::mismatch(common.begin(), common.end(), word.begin(), word.end());
    common = common.substr(0, static_cast<std::size_t>(differ.first - common.begin()));
  }
  return common;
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
  void PrepareLine(LineRequest request) override {
    request_ = std::move(request);
    tab_left_.reset();
  }

 private:
  static char* Prompt(EditLine* editor);
  static unsigned char OnTab(EditLine* editor, int key);
  static unsigned char OnCtrlD(EditLine* editor, int key);
  static LibeditLineEditor& Of(EditLine* editor);

  void Configure();
  ReadResult ReadLine();
  void Remember(std::string_view command);
  unsigned char CompleteCommand();
  void ListCandidates(const std::vector<std::string_view>& words);

  locale_t locale_;
  EditLine* editor_ = nullptr;
  History* commands_ = nullptr;
  History* answers_ = nullptr;  // stays empty: Up and Down find nothing in an answer
  LineRequest request_;
  std::string line_;                     // what the reader has not taken yet of the last line
  std::optional<std::string> tab_left_;  // the typed text as the last Tab left it
};

LibeditLineEditor::LibeditLineEditor(locale_t locale) : locale_(locale) {
  LocaleScope scope(locale_);
  commands_ = history_init();
  answers_ = history_init();
  editor_ = el_init("tarvila", stdin, stdout, stderr);
  if (Ready()) Configure();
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
  // Ctrl+C and Ctrl+Z find the terminal restored; a resize is followed.
  el_set(editor_, EL_SIGNAL, 1);
  el_set(editor_, EL_PROMPT, &LibeditLineEditor::Prompt);
  el_set(editor_, EL_ADDFN, kCompleteFunction, "Complete a command word",
         &LibeditLineEditor::OnTab);
  el_set(editor_, EL_BIND, "^I", kCompleteFunction, nullptr);
  el_set(editor_, EL_ADDFN, kEndOrDeleteFunction, "End of input, or delete a character",
         &LibeditLineEditor::OnCtrlD);
  el_set(editor_, EL_BIND, "^D", kEndOrDeleteFunction, nullptr);
}

LibeditLineEditor& LibeditLineEditor::Of(EditLine* editor) {
  void* self = nullptr;
  el_get(editor, EL_CLIENTDATA, &self);
  return *static_cast<LibeditLineEditor*>(self);
}

char* LibeditLineEditor::Prompt(EditLine* editor) {
  return Of(editor).request_.prompt.data();
}

unsigned char LibeditLineEditor::OnTab(EditLine* editor, int) {
  LibeditLineEditor& self = Of(editor);
  if (self.request_.command) return self.CompleteCommand();
  // In an answer a Tab is an ordinary character, as without the editor.
  el_insertstr(editor, "\t");
  return CC_REFRESH;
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
  int count = 0;
  const char* line = nullptr;
  do {
    errno = 0;
    line = el_gets(editor_, &count);
  } while (line == nullptr && count < 0 && errno == EINTR);
  const bool command = request_.command;
  request_ = LineRequest{};
  if (line == nullptr || count <= 0) {
    // Nothing read without a failure is the end-of-input key.
    return {0, count < 0 ? (errno != 0 ? errno : EIO) : 0};
  }
  line_.assign(line, static_cast<std::size_t>(count));
  if (command) Remember(line_);
  return {0, 0};
}

void LibeditLineEditor::Remember(std::string_view command) {
  if (!command.empty() && command.back() == '\n') command.remove_suffix(1);
  if (command.empty()) return;
  HistEvent event;
  history(commands_, &event, H_ENTER, std::string(command).c_str());
}

// A command is a whole line, so what lies before the cursor is the word to
// complete. The first Tab adds what all matching words share; a Tab that can
// add nothing lists the candidates when it follows another such Tab.
unsigned char LibeditLineEditor::CompleteCommand() {
  const LineInfo* info = el_line(editor_);
  if (info->cursor != info->lastchar) return CC_ERROR;
  const std::string typed(info->buffer, info->cursor);
  std::vector<std::string_view> matches;
  for (const std::string& word : request_.words) {
    if (word.starts_with(typed)) matches.push_back(word);
  }
  if (matches.empty()) return CC_ERROR;
  const std::string_view common = CommonPrefix(matches);
  if (common.size() > typed.size()) {
    el_insertstr(editor_, std::string(common.substr(typed.size())).c_str());
    tab_left_ = std::string(common);
    return CC_REFRESH;
  }
  const bool repeated = tab_left_ == typed;
  tab_left_ = typed;
  if (matches.size() == 1) return CC_NORM;
  if (!repeated) return CC_REFRESH_BEEP;
  ListCandidates(matches);
  return CC_REDISPLAY;
}

void LibeditLineEditor::ListCandidates(const std::vector<std::string_view>& words) {
  std::vector<std::string_view> sorted = words;
  std::sort(sorted.begin(), sorted.end());
  std::string list = "\n";
  for (std::string_view word : sorted) {
    if (list.size() > 1) list += "  ";
    list += word;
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

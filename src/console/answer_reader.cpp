#include "console/answer_reader.h"

#include <algorithm>
#include <utility>

#include "console/line_editor_texts.h"

namespace tarvila {

namespace {

constexpr char kLineFeed = '\n';
constexpr char kCarriageReturn = '\r';
constexpr char kEndOfInputMark = '\x1A';  // Ctrl+Z
constexpr std::size_t kInputBlock = 64 * 1024;
// No character of any console encoding takes more bytes than this, so this
// many bytes of a line always hold the characters of a whole name.
constexpr std::size_t kMaxBytesPerCharacter = 16;

bool EndsLine(char c) {
  return c == kLineFeed || c == kEndOfInputMark;
}
bool IsBlankOrControl(char c) {
  return static_cast<unsigned char>(c) <= 32;
}

}  // namespace

AnswerReader::AnswerReader(platform::ByteSource& input, platform::LineEditor* editor,
                           std::string_view input_encoding, TextWriter& questions)
    : input_(input),
      editor_(editor),
      input_codec_(input_encoding),
      questions_(questions),
      input_is_ansi_(platform::SameEncoding(input_encoding, questions.Ansi().Name())) {
  if (editor_ == nullptr) {
    input_buffer_.resize(kInputBlock);
    return;
  }
  editor_texts_ = LineEditorTexts(input_codec_);
  // A line editor draws the question itself, as it must know where on the
  // screen the typed text starts: the question's line waits for the read.
  questions_.HoldBackUnfinishedLine();
}

void AnswerReader::BeginRead(const LineEditing& editing) {
  end_seen_ = input_exhausted_;
  editing_ = editing;
  prompt_alone_ = std::exchange(next_prompt_alone_, {});
}

void AnswerReader::PromptAlone(std::u16string_view prompt) {
  next_prompt_alone_ = input_codec_.Encode(prompt);
}

// The question's unfinished line goes to the line editor with what the read
// asks of it; anything written before goes out as usual. Where the output is
// not the terminal, the editor draws on the user's terminal beside it, and
// the output gets the question as it gets any other text.
platform::LineRequest AnswerReader::HandOverQuestion() {
  int error = 0;
  std::string question = questions_.ToTerminal()
                             ? questions_.TakeUnfinishedLine(error)
                             : InInputEncoding(questions_.CopyUnfinishedLine(error));
  SetPendingWriteError(error);
  platform::LineRequest request{.prompt = std::exchange(prompt_alone_, {}) + question,
                                .command = editing_.command,
                                .file_name = editing_.file_name,
                                .texts = editor_texts_};
  for (const std::u16string_view word : editing_.words) {
    request.words.push_back(input_codec_.Encode(word));
  }
  return request;
}

// The user's terminal speaks the input's encoding; a redirected output may
// have another (a code page on Windows).
std::string AnswerReader::InInputEncoding(std::string output_bytes) const {
  if (platform::SameEncoding(questions_.Output().Name(), input_codec_.Name())) return output_bytes;
  return input_codec_.Encode(questions_.Output().Decode(output_bytes));
}

void AnswerReader::EchoEndOfInputKey() {
  // A terminal echoes no line end for the end-of-input key; without one the
  // next text would continue the line the user was typing on.
  if (!input_.IsTerminal() || !questions_.ToTerminal()) return;
  questions_.Add(u"\r\n");
  SetPendingWriteError(questions_.WriteCollected());
}

std::string_view AnswerReader::Available() {
  if (unread_.empty() && !end_seen_) {
    const platform::ByteSource::ReadResult result =
        editor_ != nullptr ? ReadEditedLine() : ReadInput();
    if (result.error != 0) {
      // The read goes on as if the input had ended; the check reports it.
      SetPending(EInOutError::FromSystemError(result.error));
      end_seen_ = true;
    } else if (result.count == 0) {
      end_seen_ = true;
      input_exhausted_ = !input_.IsTerminal();
      EchoEndOfInputKey();
    }
  }
  return unread_;
}

platform::ByteSource::ReadResult AnswerReader::ReadInput() {
  // Whoever drives the dialogue through a pipe must see the question before
  // the program waits for its answer.
  SetPendingWriteError(questions_.WriteCollected());
  const auto result = input_.Read(input_buffer_.data(), input_buffer_.size());
  unread_ = std::string_view(input_buffer_).substr(0, result.count);
  return result;
}

platform::ByteSource::ReadResult AnswerReader::ReadEditedLine() {
  using Kind = platform::LineAnswer::Kind;
  platform::LineAnswer answer = editor_->ReadLine(HandOverQuestion());
  switch (answer.kind) {
    case Kind::kLine:
      edited_line_ = std::move(answer.text);
      unread_ = edited_line_;
      return {edited_line_.size(), 0};
    case Kind::kDropped:
      throw CommandCancelled();
    case Kind::kError:
      return {0, answer.error};
    case Kind::kEnd:
      break;
  }
  return {0, 0};
}

void AnswerReader::TakeLineBytes(std::string& out, std::size_t limit) {
  for (std::string_view chunk = Available(); !chunk.empty(); chunk = Available()) {
    std::size_t taken = 0;
    for (; taken < chunk.size() && !EndsLine(chunk[taken]) && out.size() < limit; ++taken) {
      // A carriage return is never text: before a line feed it ends the
      // line, anywhere else it is dropped.
      if (chunk[taken] != kCarriageReturn) out.push_back(chunk[taken]);
    }
    Consume(taken);
    if (taken < chunk.size() || out.size() >= limit) return;
  }
}

void AnswerReader::SkipLine() {
  for (std::string_view chunk = Available(); !chunk.empty(); chunk = Available()) {
    const auto end = std::find_if(chunk.begin(), chunk.end(), EndsLine);
    if (end != chunk.end()) {
      Consume(static_cast<std::size_t>(end - chunk.begin()) + 1);
      return;
    }
    Consume(chunk.size());
  }
}

// The token is taken as raw bytes. In an ASCII-compatible encoding every
// byte of a non-ASCII character is above 32 and is never valid in a number,
// so counting bytes instead of converted characters accepts and rejects the
// same answers: such a character inside the limit spoils the token either
// way, and one beyond it is discarded either way.
std::string AnswerReader::TakeToken(std::size_t limit) {
  for (std::string_view chunk = Available(); !chunk.empty(); chunk = Available()) {
    if (chunk.front() == kEndOfInputMark) return {};
    if (!IsBlankOrControl(chunk.front())) break;
    Consume(1);
  }
  std::string token;
  for (std::string_view chunk = Available(); !chunk.empty() && token.size() < limit;
       chunk = Available()) {
    if (IsBlankOrControl(chunk.front())) break;
    token.push_back(chunk.front());
    Consume(1);
  }
  return token;
}

std::u16string AnswerReader::ReadTextLine(const LineEditing& editing) {
  BeginRead(editing);
  return TakeTextLine();
}

std::u16string AnswerReader::TakeTextLine() {
  std::string bytes;
  TakeLineBytes(bytes, std::string::npos);
  // A file's name is opened as typed, even with bytes that are no character.
  std::u16string text =
      editing_.file_name ? input_codec_.DecodeName(bytes) : input_codec_.Decode(bytes);
  SkipLine();
  CheckStatus();
  return text;
}

std::string AnswerReader::ReadNameLine(std::size_t capacity) {
  BeginRead({});
  std::string bytes;
  TakeLineBytes(bytes, input_is_ansi_ ? capacity : capacity * kMaxBytesPerCharacter);
  std::string name = input_is_ansi_ ? bytes : questions_.Ansi().Encode(input_codec_.Decode(bytes));
  if (name.size() > capacity) name.resize(capacity);
  SkipLine();
  CheckStatus();
  return name;
}

// ---- status ----

void AnswerReader::SetPending(const EInOutError& error) {
  if (!pending_) pending_ = error;
}

void AnswerReader::SetPendingWriteError(int native_code) {
  if (native_code != 0) SetPending(EInOutError::FromSystemError(native_code));
}

void AnswerReader::CheckStatus() {
  if (!pending_) return;
  const EInOutError error = *pending_;
  pending_.reset();
  throw error;
}

}  // namespace tarvila

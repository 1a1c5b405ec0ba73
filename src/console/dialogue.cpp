#include "console/dialogue.h"

#include <algorithm>
#include <charconv>

namespace tarvila {

namespace {

constexpr char kLineFeed = '\n';
constexpr char kCarriageReturn = '\r';
constexpr char kEndOfInputMark = '\x1A';  // Ctrl+Z
constexpr std::size_t kInputBlock = 64 * 1024;
// Output that is not shown at once goes out in blocks this large: a report
// file takes a quarter of the write calls it took in blocks of 64 KiB, and a
// block still stays in the processor's cache.
constexpr std::size_t kOutputBlock = 256 * 1024;
// No character of any console encoding takes more bytes than this, so this
// many bytes of a line always hold the characters of a whole name.
constexpr std::size_t kMaxBytesPerCharacter = 16;

bool EndsLine(char c) {
  return c == kLineFeed || c == kEndOfInputMark;
}
bool IsBlankOrControl(char c) {
  return static_cast<unsigned char>(c) <= 32;
}

// A name from a file made elsewhere may hold escape sequences that would
// retitle the window or clear the screen; on a terminal its control
// characters (C0, DEL, C1) are shown as "?" instead, as ls does.
char16_t ShownOnTerminal(char16_t c) {
  const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F);
  return control ? u'?' : c;
}

}  // namespace

Dialogue::Dialogue(platform::ByteSource& input, platform::ByteSink& output,
                   const Encodings& encodings)
    : input_(input),
      output_(output),
      input_codec_(encodings.input),
      output_codec_(encodings.output),
      ansi_codec_(encodings.ansi),
      input_is_ansi_(platform::SameEncoding(encodings.input, encodings.ansi)),
      output_is_ansi_(platform::SameEncoding(encodings.output, encodings.ansi)),
      names_on_terminal_(output.IsTerminal()),
      line_end_(Prepare(u"\r\n")),
      input_buffer_(kInputBlock, '\0') {}

// ---- writing ----

void Dialogue::Put(std::u16string_view text) {
  output_buffer_ += output_codec_.Encode(text);
}

void Dialogue::SetDiagnostics(platform::ByteSink& sink, std::string_view encoding,
                              std::u16string line_end) {
  diagnostics_ = &sink;
  diagnostics_codec_.emplace(encoding);
  diagnostics_line_end_ = std::move(line_end);
}

void Dialogue::WriteDiagnostic(std::u16string_view subject, std::u16string_view reason) {
  WriteDiagnostic(std::u16string(subject) + u": " + std::u16string(reason));
}

void Dialogue::WriteDiagnostic(std::u16string_view message) {
  if (diagnostics_ == nullptr) return;
  std::u16string line = u"tarvila: " + std::u16string(message);
  if (diagnostics_->IsTerminal()) std::ranges::transform(line, line.begin(), ShownOnTerminal);
  const std::string bytes = diagnostics_codec_->Encode(line + diagnostics_line_end_);
  // The explanation is a courtesy beside the fixed line already written: a
  // standard error that fails takes nothing from the dialogue.
  diagnostics_->Write(bytes.data(), bytes.size());
}

void Dialogue::Put(TypedText text) {
  if (!names_on_terminal_) return Put(text.text);
  std::u16string shown(text.text);
  std::ranges::transform(shown, shown.begin(), ShownOnTerminal);
  Put(shown);
}

void Dialogue::Put(AnsiText text) {
  if (output_is_ansi_ && !names_on_terminal_) {
    output_buffer_ += text.bytes;
  } else if (const AnsiToOutputTable* table = AnsiToOutput()) {
    for (const char c : text.bytes) {
      const OutputCharacter& character = (*table)[static_cast<unsigned char>(c)];
      output_buffer_.append(character.bytes.data(), character.size);
    }
  } else {
    std::u16string name = ansi_codec_.Decode(text.bytes);
    if (names_on_terminal_) std::ranges::transform(name, name.begin(), ShownOnTerminal);
    output_buffer_ += output_codec_.Encode(name);
  }
}

// Where every byte of 8-bit text is a character of its own, a name is written
// byte by byte from a table, instead of through two conversions per name.
// An encoding that needs more bytes than a table entry holds for one of them
// (one with shift sequences) gets no table.
const AnsiToOutputTable* Dialogue::AnsiToOutput() {
  if (!ansi_to_output_) {
    ansi_to_output_.emplace();
    if (const auto* characters = ansi_codec_.ByteCharacters()) {
      auto table = std::make_unique<AnsiToOutputTable>();
      for (std::size_t byte = 0; byte < table->size(); ++byte) {
        const char16_t c = (*characters)[byte];
        const std::string bytes =
            output_codec_.Encode(std::u16string(1, names_on_terminal_ ? ShownOnTerminal(c) : c));
        OutputCharacter& entry = (*table)[byte];
        if (bytes.size() > entry.bytes.size()) return nullptr;
        entry.size = static_cast<std::uint8_t>(bytes.size());
        std::ranges::copy(bytes, entry.bytes.begin());
      }
      *ansi_to_output_ = std::move(table);
    }
  }
  return ansi_to_output_->get();
}

std::optional<Dialogue::DirectLines> Dialogue::WritesDirectLines() {
  if (names_on_terminal_ || !output_codec_.KeepsAscii()) return std::nullopt;
  if (output_is_ansi_) return DirectLines{nullptr};
  if (const AnsiToOutputTable* table = AnsiToOutput()) return DirectLines{table};
  return std::nullopt;
}

void Dialogue::Put(std::int64_t number) {
  char digits[24];
  const auto result = std::to_chars(std::begin(digits), std::end(digits), number);
  output_buffer_.append(digits, result.ptr);
}

void Dialogue::EndWrite() {
  // A terminal shows every write at once; elsewhere output is collected in
  // blocks and written out before the program waits for input.
  if (output_.IsTerminal() || output_buffer_.size() >= kOutputBlock) {
    WriteCollectedOutput(HeldBackPrompt());
  }
  CheckStatus();
}

void Dialogue::WriteCollectedOutput(std::size_t held_back) {
  if (output_buffer_.size() == held_back) return;
  const std::size_t size = output_buffer_.size() - held_back;
  const int error = output_.Write(output_buffer_.data(), size);
  output_buffer_.erase(0, size);
  if (error != 0) SetPending(EInOutError::FromSystemError(error));
}

// A line editor draws the prompt itself, so the text after the last line end
// waits for the next read, which hands it over. Anything written before that
// read sends it out as usual.
std::size_t Dialogue::HeldBackPrompt() const {
  if (!input_.DrawsPrompt()) return 0;
  const std::size_t line_end = output_buffer_.rfind(kLineFeed);
  return line_end == std::string::npos ? output_buffer_.size()
                                       : output_buffer_.size() - line_end - 1;
}

void Dialogue::HandOverPrompt() {
  const std::size_t held_back = HeldBackPrompt();
  WriteCollectedOutput(held_back);
  platform::ByteSource::LineRequest request{.prompt = output_buffer_,
                                            .file_name = file_name_answer_};
  output_buffer_.clear();
  if (command_words_) {
    request.command = true;
    for (std::u16string_view word : *command_words_) {
      request.words.push_back(output_codec_.Encode(word));
    }
  }
  input_.PrepareLine(std::move(request));
}

void Dialogue::FlushOutput() {
  WriteCollectedOutput();
  CheckStatus();
}

// ---- reading ----

void Dialogue::BeginRead() {
  end_seen_ = input_exhausted_;
  command_words_.reset();
  file_name_answer_ = false;
}

void Dialogue::EchoEndOfInputKey() {
  // A terminal echoes no line end for the end-of-input key; without one the
  // next text would continue the line the user was typing on.
  if (!input_.IsTerminal() || !output_.IsTerminal()) return;
  Put(line_end_);
  WriteCollectedOutput();
}

std::string_view Dialogue::Available() {
  if (input_pos_ == input_end_ && !end_seen_) {
    // Whoever drives the dialogue through a pipe must see the question
    // before the program waits for its answer.
    if (input_.DrawsPrompt()) {
      HandOverPrompt();
    } else {
      WriteCollectedOutput();
    }
    input_pos_ = input_end_ = 0;
    const auto result = input_.Read(input_buffer_.data(), input_buffer_.size());
    if (result.count == 0 && result.error == 0 && input_.TakeDroppedAnswer()) {
      throw CommandCancelled();
    }
    if (result.error != 0) {
      // The read goes on as if the input had ended; the check reports it.
      SetPending(EInOutError::FromSystemError(result.error));
      end_seen_ = true;
    } else if (result.count == 0) {
      end_seen_ = true;
      input_exhausted_ = !input_.IsTerminal();
      EchoEndOfInputKey();
    }
    input_end_ = result.count;
  }
  return std::string_view(input_buffer_).substr(input_pos_, input_end_ - input_pos_);
}

void Dialogue::TakeLineBytes(std::string& out, std::size_t limit) {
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

void Dialogue::SkipLine() {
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
std::string Dialogue::TakeToken(std::size_t limit) {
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

std::u16string Dialogue::ReadTextLine() {
  BeginRead();
  return TakeTextLine();
}

std::u16string Dialogue::ReadCommandLine(std::span<const std::u16string_view> words) {
  BeginRead();
  command_words_ = words;
  return TakeTextLine();
}

std::u16string Dialogue::ReadFileNameLine() {
  BeginRead();
  file_name_answer_ = true;
  return TakeTextLine();
}

std::u16string Dialogue::TakeTextLine() {
  std::string bytes;
  TakeLineBytes(bytes, std::string::npos);
  std::u16string text = input_codec_.Decode(bytes);
  SkipLine();
  CheckStatus();
  return text;
}

std::string Dialogue::ReadNameLine(std::size_t capacity) {
  BeginRead();
  std::string bytes;
  TakeLineBytes(bytes, input_is_ansi_ ? capacity : capacity * kMaxBytesPerCharacter);
  std::string name = input_is_ansi_ ? bytes : ansi_codec_.Encode(input_codec_.Decode(bytes));
  if (name.size() > capacity) name.resize(capacity);
  SkipLine();
  CheckStatus();
  return name;
}

// ---- status ----

void Dialogue::SetPending(const EInOutError& error) {
  if (!pending_) pending_ = error;
}

void Dialogue::CheckStatus() {
  if (!pending_) return;
  const EInOutError error = *pending_;
  pending_.reset();
  throw error;
}

}  // namespace tarvila

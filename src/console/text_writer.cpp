#include "console/text_writer.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "console/errors.h"
#include "platform/control_characters.h"

namespace tarvila {

namespace {

constexpr char kLineFeed = '\n';
// Output that is not shown at once goes out in blocks this large: a report
// file takes a quarter of the write calls it took in blocks of 64 KiB, and a
// block still stays in the processor's cache.
constexpr std::size_t kOutputBlock = 256 * 1024;
// Room enough for a question or a short answer; a long listing grows it
// once to a block and a little more.
constexpr std::size_t kFirstRoom = 4096;

}  // namespace

char16_t ShownOnTerminal(char16_t c) {
  return platform::IsControlCharacter(c) ? u'?' : c;
}

TextWriter::TextWriter(platform::ByteSink& output, std::string_view output_encoding,
                       std::string_view ansi_encoding)
    : output_(output),
      output_codec_(output_encoding),
      ansi_codec_(ansi_encoding),
      output_is_ansi_(platform::SameEncoding(output_encoding, ansi_encoding)),
      names_on_terminal_(output.IsTerminal()),
      line_end_(Prepare(u"\r\n")),
      collected_(kFirstRoom) {}

void TextWriter::Put(TypedText text) {
  if (!names_on_terminal_) return Put(text.text);
  std::u16string shown(text.text);
  std::ranges::transform(shown, shown.begin(), ShownOnTerminal);
  Put(shown);
}

void TextWriter::Put(AnsiText text) {
  if (output_is_ansi_ && !names_on_terminal_) {
    collected_.Append(text.bytes);
  } else if (const AnsiToOutputTable* table = AnsiToOutput()) {
    for (const char c : text.bytes) {
      const OutputCharacter& character = (*table)[static_cast<unsigned char>(c)];
      collected_.Append({character.bytes.data(), character.size});
    }
  } else {
    std::u16string name = ansi_codec_.Decode(text.bytes);
    if (names_on_terminal_) std::ranges::transform(name, name.begin(), ShownOnTerminal);
    collected_.Append(output_codec_.Encode(name));
  }
}

void TextWriter::Put(std::int64_t number) {
  char digits[24];
  const auto result = std::to_chars(std::begin(digits), std::end(digits), number);
  collected_.Append({std::begin(digits), result.ptr});
}

// Where every byte of 8-bit text is a character of its own, a name is written
// byte by byte from a table, instead of through two conversions per name.
// An encoding that needs more bytes than a table entry holds for one of them
// (one with shift sequences) gets no table.
const AnsiToOutputTable* TextWriter::AnsiToOutput() {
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

// A terminal writes every line at once, so building lines ahead would save
// nothing there; it keeps the item-by-item writes, which show names safely.
std::optional<TextWriter::DirectLines> TextWriter::WritesDirectLines() {
  if (names_on_terminal_ || !output_codec_.KeepsAscii()) return std::nullopt;
  if (output_is_ansi_) return DirectLines{nullptr};
  if (const AnsiToOutputTable* table = AnsiToOutput()) return DirectLines{table};
  return std::nullopt;
}

void TextWriter::EndWrite() {
  // A terminal shows every write at once; elsewhere output is collected in
  // blocks and written out before the program waits for input.
  if (!output_.IsTerminal() && collected_.Kept().size() < kOutputBlock) return;
  if (const int error = WriteCollected(UnfinishedLineSize())) {
    throw EInOutError::FromSystemError(error);
  }
}

void TextWriter::Flush() {
  if (const int error = WriteCollected()) throw EInOutError::FromSystemError(error);
}

int TextWriter::WriteCollected() {
  return WriteCollected(0);
}

int TextWriter::WriteCollected(std::size_t held_back) {
  const std::string_view collected = collected_.Kept();
  if (collected.size() == held_back) return 0;
  const std::size_t size = collected.size() - held_back;
  const int error = output_.Write(collected.data(), size);
  collected_.Drop(size);
  handed_over_ += size;
  return error;
}

std::size_t TextWriter::UnfinishedLineSize() const {
  if (!holds_back_unfinished_line_) return 0;
  return UnfinishedLine().size();
}

std::string_view TextWriter::UnfinishedLine() const {
  const std::string_view collected = collected_.Kept();
  const std::size_t line_end = collected.rfind(kLineFeed);
  return collected.substr(line_end == std::string_view::npos ? 0 : line_end + 1);
}

std::string TextWriter::TakeUnfinishedLine(int& error) {
  error = WriteCollected(UnfinishedLineSize());
  std::string line(collected_.Kept());
  collected_.Drop(line.size());
  handed_over_ += line.size();
  return line;
}

std::string TextWriter::CopyUnfinishedLine(int& error) {
  std::string line(UnfinishedLine());
  error = WriteCollected();
  return line;
}

}  // namespace tarvila

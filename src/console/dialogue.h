// The dialogue operations: every text the program writes and every answer it
// reads passes through here. Above this layer there are only Unicode texts,
// 8-bit names and numbers; below it only the bytes of the standard streams.
//
// Every read runs the same frame: take the value, skip to the next line (even
// when the value was bad), then raise the pending failure if there is one.
// Every write ends with the same check.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "console/errors.h"
#include "platform/encoding.h"
#include "platform/streams.h"

namespace tarvila {

// 8-bit text in the program's 8-bit encoding, such as a city's name.
struct AnsiText {
  std::string_view bytes;
};

// Raised by a read when the user gives up a command with the interrupt key
// (Ctrl+C) at one of its questions on a terminal: the command loop goes back
// to its prompt, and the command changes nothing. It is no error, and no
// handler's catch-all may take it for one.
class CommandCancelled : public std::exception {
 public:
  const char* what() const noexcept override { return "command cancelled"; }
};

// Unicode text that a user typed or the system named, such as a file name,
// written back: on a terminal its control characters show as "?".
struct TypedText {
  std::u16string_view text;
};

// Unicode text already converted to one dialogue's output encoding, for texts
// written many times over; see Dialogue::Prepare.
struct PreparedText {
  std::string bytes;
};

// One byte of 8-bit text, such as a name, as the bytes of its character in
// an output encoding.
struct OutputCharacter {
  std::array<char, 7> bytes;
  std::uint8_t size;
};
using AnsiToOutputTable = std::array<OutputCharacter, 256>;

class Dialogue {
 public:
  struct Encodings {
    std::string_view input;
    std::string_view output;
    std::string_view ansi;  // the encoding of AnsiText and of names
  };

  Dialogue(platform::ByteSource& input, platform::ByteSink& output, const Encodings& encodings);

  // Writes the items with no line end; the user answers on the same line.
  // Items are Unicode texts, typed texts, prepared texts, AnsiText and
  // integers.
  template <typename... Items>
  void WritePrompt(const Items&... items) {
    (Put(items), ...);
    EndWrite();
  }

  // Writes the items and a line end.
  template <typename... Items>
  void WriteTextLine(const Items&... items) {
    (Put(items), ...);
    Put(line_end_);
    EndWrite();
  }

  // The rest of the current line, untrimmed; empty at the end of the input.
  std::u16string ReadTextLine();
  // A command line, read like any text line. A line editor on a terminal
  // keeps it in its history and completes `words` in it.
  std::u16string ReadCommandLine(std::span<const std::u16string_view> words);
  // An answer that names a file, read like any text line. A line editor
  // completes file names in it.
  std::u16string ReadFileNameLine();
  // At most `capacity` bytes of the current line in the 8-bit encoding; the
  // rest of the line is discarded.
  std::string ReadNameLine(std::size_t capacity);

  // One token answer, such as a number: passes over blanks and control
  // characters across lines, takes at most `limit` characters up to the next
  // blank or control character, and skips the rest of the line. `parse`
  // turns the token into its value, or gives nothing for a token it rejects,
  // which raises EInOutError "invalid numeric input" once the line is
  // skipped; what `parse` raises itself leaves the rest of the line unread.
  // The answer is T{} when the input ends before a token.
  template <typename T, typename Parse>
  T ReadTokenLine(std::size_t limit, Parse parse) {
    BeginRead();
    const std::string token = TakeToken(limit);
    T value{};
    if (!token.empty()) {
      if (const std::optional<T> parsed = parse(std::string_view(token))) {
        value = *parsed;
      } else {
        SetPending(EInOutError(inout_code::kInvalidNumericInput));
      }
    }
    SkipLine();
    CheckStatus();
    return value;
  }

  // True once a file or pipe on the input has reached its end: nothing more
  // will ever be read. Never true for a terminal.
  bool InputExhausted() const { return input_exhausted_; }
  // Whether a person answers: both the input and the output are a terminal.
  bool TalksToTerminal() const { return input_.IsTerminal() && output_.IsTerminal(); }

  // True when the user asked a listing to the terminal to stop (Ctrl+C).
  bool StopRequested() const { return input_.InterruptRequested(); }

  // The encoding of 8-bit text and of names.
  const std::string& AnsiEncoding() const { return ansi_codec_.Name(); }
  // 8-bit text, such as a name, as Unicode text.
  std::u16string DecodeAnsi(std::string_view bytes) const { return ansi_codec_.Decode(bytes); }
  // The Unicode unit of each byte of 8-bit text, when every byte is a
  // character of its own; null otherwise.
  const std::array<char16_t, 256>* AnsiByteCharacters() const {
    return ansi_codec_.ByteCharacters();
  }

  // The text converted once to this dialogue's output encoding; it is for
  // writing through this dialogue only.
  PreparedText Prepare(std::u16string_view text) const { return {output_codec_.Encode(text)}; }

  // A long listing may build its lines itself, in the output's bytes, and
  // hand them over whole, instead of item by item: where the output is
  // collected rather than shown at once, keeps ASCII as it is, and takes
  // 8-bit text unchanged or byte by byte. Empty otherwise.
  struct DirectLines {
    // Each byte's characters in the output; null where 8-bit text passes unchanged.
    const AnsiToOutputTable* ansi_bytes;
  };
  std::optional<DirectLines> WritesDirectLines();
  // Whole lines, already in the output encoding; ends like every write.
  void WriteDirectLines(std::string_view bytes) {
    output_buffer_ += bytes;
    EndWrite();
  }

  // Writes out whatever output is still collected; raises on failure.
  void FlushOutput();

  // Where the lines that say why something failed go (standard error), in
  // `encoding`, each ended with `line_end`. None by default.
  void SetDiagnostics(platform::ByteSink& sink, std::string_view encoding,
                      std::u16string line_end);
  // "tarvila: ", what failed, ": " and why, as one line on the diagnostics'
  // sink: beside the dialogue's own fixed lines, never in their place. On a
  // terminal, control characters of either text show as "?".
  void WriteDiagnostic(std::u16string_view subject, std::u16string_view reason);
  // "tarvila: " and the message, likewise.
  void WriteDiagnostic(std::u16string_view message);

 private:
  void Put(std::u16string_view text);
  void Put(const PreparedText& text) { output_buffer_ += text.bytes; }
  void Put(TypedText text);
  void Put(AnsiText text);
  void Put(std::int64_t number);
  const AnsiToOutputTable* AnsiToOutput();
  void EndWrite();
  void WriteCollectedOutput(std::size_t held_back = 0);
  std::size_t HeldBackPrompt() const;
  void HandOverPrompt();

  // The read frame. A read operation starts with BeginRead, so that the end
  // of a terminal's input is seen once per operation.
  void BeginRead();
  std::string TakeToken(std::size_t limit);
  // Discards the input up to and including the next line end, or up to just
  // after an end-of-input mark.
  void SkipLine();
  // Makes `error` the pending failure unless one is pending already.
  void SetPending(const EInOutError& error);
  // Raises the pending failure, if any, and clears it.
  void CheckStatus();

  // The bytes not yet consumed, reading more when none are left; empty at the
  // end of the input.
  std::string_view Available();
  void EchoEndOfInputKey();
  void Consume(std::size_t count) { input_pos_ += count; }
  void TakeLineBytes(std::string& out, std::size_t limit);
  std::u16string TakeTextLine();

  platform::ByteSource& input_;
  platform::ByteSink& output_;
  platform::TextCodec input_codec_;
  platform::TextCodec output_codec_;
  platform::TextCodec ansi_codec_;
  bool input_is_ansi_;
  bool output_is_ansi_;
  // Decided once: names written to a terminal never hold control characters.
  bool names_on_terminal_;
  PreparedText line_end_;
  // Filled on the first name written; empty when 8-bit text is not one
  // character per byte.
  std::optional<std::unique_ptr<AnsiToOutputTable>> ansi_to_output_;

  std::string input_buffer_;
  std::size_t input_pos_ = 0;
  std::size_t input_end_ = 0;
  bool end_seen_ = false;  // within the current read operation
  bool input_exhausted_ = false;

  std::string output_buffer_;
  // Set from the start of a command read to the start of the next read.
  std::optional<std::span<const std::u16string_view>> command_words_;
  bool file_name_answer_ = false;  // over the same span
  std::optional<EInOutError> pending_;

  platform::ByteSink* diagnostics_ = nullptr;
  std::optional<platform::TextCodec> diagnostics_codec_;
  std::u16string diagnostics_line_end_;
};

}  // namespace tarvila

// The answers a user types, read from one byte stream. Every read runs the
// same frame: take the value, skip to the next line (even when the value was
// bad), then raise the pending failure if there is one.
#pragma once

#include <cstddef>
#include <exception>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "console/errors.h"
#include "console/text_writer.h"
#include "platform/encoding.h"
#include "platform/line_editor.h"
#include "platform/streams.h"

namespace tarvila {

// Raised by a read when the user gives up a command with the interrupt key
// (Ctrl+C) at one of its questions on a terminal: the command loop goes back
// to its prompt, and the command changes nothing. It is no error, and no
// handler's catch-all may take it for one.
class CommandCancelled : public std::exception {
 public:
  const char* what() const noexcept override { return "command cancelled"; }
};

// What a line editor on a terminal is told about the line a read takes.
struct LineEditing {
  // A command line goes into the history, and Tab completes these words in it.
  bool command = false;
  std::span<const std::u16string_view> words;
  // An answer that names a file: Tab completes the names of files and folders.
  bool file_name = false;
};

class AnswerReader {
 public:
  // Reads `input` as it comes, or, where `editor` is given, the lines it
  // reads there, one request per line. The questions go through `questions`:
  // the reader writes them out before it waits for an answer, or hands them
  // to the editor, which draws them. `editor` must outlive the reader.
  AnswerReader(platform::ByteSource& input, platform::LineEditor* editor,
               std::string_view input_encoding, TextWriter& questions);

  // The rest of the current line, untrimmed; empty at the end of the input.
  std::u16string ReadTextLine(const LineEditing& editing = {});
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
    BeginRead({});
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

  // For a line editor that draws on the user's terminal beside the output:
  // the next read that waits has the editor draw `prompt` ahead of its
  // question, though the output never gets it.
  void PromptAlone(std::u16string_view prompt);

 private:
  // A read operation starts with BeginRead, so that the end of a terminal's
  // input is seen once per operation.
  void BeginRead(const LineEditing& editing);
  std::string TakeToken(std::size_t limit);
  // Discards the input up to and including the next line end, or up to just
  // after an end-of-input mark.
  void SkipLine();
  // Makes `error` the pending failure unless one is pending already.
  void SetPending(const EInOutError& error);
  void SetPendingWriteError(int native_code);
  // Raises the pending failure, if any, and clears it.
  void CheckStatus();

  // The bytes not yet consumed, reading more when none are left; empty at the
  // end of the input.
  std::string_view Available();
  // Reads more into `unread_`: its count, 0 at the end, or the failure.
  platform::ByteSource::ReadResult ReadInput();
  platform::ByteSource::ReadResult ReadEditedLine();
  platform::LineRequest HandOverQuestion();
  std::string InInputEncoding(std::string output_bytes) const;
  void EchoEndOfInputKey();
  void Consume(std::size_t count) { unread_.remove_prefix(count); }
  void TakeLineBytes(std::string& out, std::size_t limit);
  std::u16string TakeTextLine();

  platform::ByteSource& input_;
  platform::LineEditor* editor_;
  platform::TextCodec input_codec_;
  TextWriter& questions_;
  bool input_is_ansi_;
  platform::EditorTexts editor_texts_;  // in the input's encoding

  std::string input_buffer_;
  std::string edited_line_;
  std::string_view unread_;        // of the input buffer or the edited line
  std::string next_prompt_alone_;  // in the input's encoding
  // Over one read operation.
  LineEditing editing_;
  std::string prompt_alone_;  // until the first wait
  bool end_seen_ = false;
  bool input_exhausted_ = false;
  std::optional<EInOutError> pending_;
};

}  // namespace tarvila

// Text written to one byte stream in its encoding: the dialogue's questions
// and listings on standard output, a report in its file. Writes are collected
// and go out in large blocks, except on a terminal, which shows each at once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "console/byte_builder.h"
#include "platform/encoding.h"
#include "platform/streams.h"

namespace tarvila {

// 8-bit text in the program's 8-bit encoding, such as a city's name.
struct AnsiText {
  std::string_view bytes;
};

// Unicode text that a user typed or the system named, such as a file name,
// written back: on a terminal its control characters show as "?".
struct TypedText {
  std::u16string_view text;
};

// Unicode text already converted to one writer's output encoding, for texts
// written many times over; see TextWriter::Prepare.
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

// A name from a file made elsewhere may hold escape sequences that would
// retitle the window or clear the screen; on a terminal its control
// characters (C0, DEL, C1) are shown as "?" instead, as ls does.
char16_t ShownOnTerminal(char16_t c);

class TextWriter {
 public:
  // `ansi_encoding` is the encoding of AnsiText.
  TextWriter(platform::ByteSink& output, std::string_view output_encoding,
             std::string_view ansi_encoding);

  // Writes the items: Unicode texts, typed texts, prepared texts, AnsiText
  // and integers. Raises EInOutError when the output fails.
  template <typename... Items>
  void Write(const Items&... items) {
    Add(items...);
    EndWrite();
  }
  // Writes the items and a line end, CR LF.
  template <typename... Items>
  void WriteLine(const Items&... items) {
    Add(items..., line_end_);
    EndWrite();
  }
  // Collects the items for the next write.
  template <typename... Items>
  void Add(const Items&... items) {
    (Put(items), ...);
  }

  // The text converted once to this writer's output encoding; it is for
  // writing through this writer only.
  PreparedText Prepare(std::u16string_view text) const { return {output_codec_.Encode(text)}; }

  // A long listing may build its lines itself, in the output's bytes, right
  // where they are collected, instead of item by item: where the output is
  // collected rather than shown at once, keeps ASCII as it is, and takes
  // 8-bit text unchanged or byte by byte. Empty otherwise.
  struct DirectLines {
    // Each byte's characters in the output; null where 8-bit text passes unchanged.
    const AnsiToOutputTable* ansi_bytes;
  };
  std::optional<DirectLines> WritesDirectLines();
  // Where the lines of one write are built, after what is collected; the
  // cursor is good until the next of this writer's writes.
  ByteBuilder::Cursor StartDirectLines() { return collected_.End(); }
  // Keeps the whole lines built up to `cursor`, already in the output
  // encoding; ends like every write.
  void EndDirectLines(const ByteBuilder::Cursor& cursor) {
    collected_.Keep(cursor);
    EndWrite();
  }

  // Writes out whatever is still collected; raises on failure.
  void Flush();
  // The same without raising: the native error code of a failure, or 0.
  int WriteCollected();

  // For a line editor, which draws the prompt itself: from now on the text
  // after the last line end stays collected until TakeUnfinishedLine.
  void HoldBackUnfinishedLine() { holds_back_unfinished_line_ = true; }
  // Writes out what comes before the unfinished line and hands that line
  // over; the native error code of a failed write goes to `error`.
  std::string TakeUnfinishedLine(int& error);
  // Writes out everything, the unfinished line too, and hands over a copy of
  // that line, for an editor that draws it on the user's terminal beside an
  // output that goes elsewhere.
  std::string CopyUnfinishedLine(int& error);

  // How many bytes this writer has been given so far, written or collected.
  std::uint64_t Count() const { return handed_over_ + collected_.Kept().size(); }

  bool ToTerminal() const { return output_.IsTerminal(); }
  // The encoding of AnsiText, such as names.
  const platform::TextCodec& Ansi() const { return ansi_codec_; }
  // The output's encoding.
  const platform::TextCodec& Output() const { return output_codec_; }

 private:
  void Put(std::u16string_view text) { collected_.Append(output_codec_.Encode(text)); }
  void Put(const PreparedText& text) { collected_.Append(text.bytes); }
  void Put(TypedText text);
  void Put(AnsiText text);
  void Put(std::int64_t number);
  const AnsiToOutputTable* AnsiToOutput();
  void EndWrite();
  int WriteCollected(std::size_t held_back);
  std::size_t UnfinishedLineSize() const;
  std::string_view UnfinishedLine() const;

  platform::ByteSink& output_;
  platform::TextCodec output_codec_;
  platform::TextCodec ansi_codec_;
  bool output_is_ansi_;
  // Decided once: names written to a terminal never hold control characters.
  bool names_on_terminal_;
  PreparedText line_end_;
  // Filled on the first name written; empty when 8-bit text is not one
  // character per byte.
  std::optional<std::unique_ptr<AnsiToOutputTable>> ansi_to_output_;
  ByteBuilder collected_;
  std::uint64_t handed_over_ = 0;  // written, or taken by TakeUnfinishedLine
  bool holds_back_unfinished_line_ = false;
};

}  // namespace tarvila

// CSV text split into rows of fields, as the import reads it.
//
// A row ends at LF, or CR LF, outside quotes; a CR alone is text. A field
// that begins with a quote runs to the quote that closes it, across lines, a
// doubled quote inside standing for one; after the closing quote only a
// separator or the row's end may follow, and anything else loses the row up
// to the next LF. Until the separator is known, both "," and ";" separate,
// and the first one met decides: the header has no other use for either.
// Empty lines, and rows of separators only, which spreadsheets write for
// rows emptied of their cells, are passed over.
//
// A row is held whole in the reader's buffer while it is within
// csv::kMaxRowBytes, so that its fields are views of the input itself and
// no field is copied; a longer row is refused, and read to its end only to
// count its fields and lines.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/streams.h"

namespace tarvila {

namespace csv {
// The most fields and bytes (its line end included) of a row that is read.
inline constexpr std::size_t kMaxRowFields = 1000;
inline constexpr std::size_t kMaxRowBytes = 1024 * 1024;
}  // namespace csv

enum class RowProblem { kNone, kUnclosedQuote, kTextAfterQuote, kTooManyFields, kTooLong };

class CsvRowReader {
 public:
  explicit CsvRowReader(platform::ByteSource& source);

  // Passes over the bytes at the start that begin a byte order mark; true
  // when they make a whole one.
  bool SkipByteOrderMark();

  // The next row that is not empty; false at the end of the input. Raises
  // EInOutError when the source fails.
  bool Next();

  // The line on which the row starts, counted from 1.
  std::uint64_t RowLine() const { return row_line_; }
  std::size_t Count() const { return count_; }
  RowProblem Problem() const { return problem_; }
  // The field at `place`, of a row without a problem; valid until Next().
  std::string_view Field(std::size_t place) const {
    const FieldView& view = fields_[place];
    return {buffer_.data() + view.begin, view.end - view.begin};
  }
  // The separator, once known; 0 until then.
  char Separator() const { return separator_; }

 private:
  enum class State : std::uint8_t;
  struct FieldView {
    std::size_t begin;
    std::size_t end;
  };

  int PeekByte();
  bool Refill();
  void KeepRoomToRead();
  State Step(State state);
  State StartQuoted();
  State ReadPlain();
  State AtEndOfInput(State state);
  void StartField(std::size_t at);
  void EndField(std::size_t end);
  void EndQuotedField(std::size_t closing_quote);
  void Decide(char separator);
  bool IsSeparator(char c);

  platform::ByteSource& source_;
  std::vector<char> buffer_;
  std::size_t at_ = 0;   // the next byte to read
  std::size_t end_ = 0;  // the end of the bytes read
  bool ended_ = false;
  char separator_ = 0;
  // Which bytes end a plain field, and which stop the reading of a quoted
  // one (its quotes, and line feeds to count).
  std::array<bool, 256> ends_plain_{};
  std::array<bool, 256> stops_quoted_{};

  std::uint64_t line_ = 1;
  std::uint64_t row_line_ = 1;
  std::size_t row_begin_ = 0;  // in the buffer, while the row is kept
  bool keeping_ = true;        // false once the row is known to be too long
  std::uint64_t dropped_ = 0;  // bytes of the row no longer in the buffer
  std::size_t field_begin_ = 0;
  std::size_t cr_at_ = 0;  // where the CR is whose meaning the next byte decides
  bool escaped_ = false;   // the quoted field holds a doubled quote
  std::vector<FieldView> fields_;
  std::size_t count_ = 0;
  bool content_ = false;  // a field of the row holds something, if only quotes
  RowProblem problem_ = RowProblem::kNone;
};

}  // namespace tarvila

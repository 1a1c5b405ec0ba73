// The CSV reader's rows as they were first read, a byte at a time, each
// field copied into a string of its own: the plain way, which the tests
// hold the reader to (csv_rows.h has the rules).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/streams.h"
#include "storage/csv_format.h"
#include "storage/csv_rows.h"
#include "storage/file_failures.h"

namespace tarvila::test {

// Read this much at a time.
constexpr std::size_t kLiteralBlockSize = 256 * 1024;

// Splits the input into rows of fields. Until the separator is known, both
// "," and ";" separate, and the first one met decides: the header has no
// other use for either. Every field of a row is kept; a row beyond the
// limits keeps no more bytes, and is read to its end only to count its lines.
class LiteralCsvRows {
 public:
  explicit LiteralCsvRows(platform::ByteSource& source)
      : source_(source), buffer_(kLiteralBlockSize) {}

  // True when there was one.
  bool SkipByteOrderMark() {
    // As many bytes as the mark has, or the whole text where it is shorter:
    // a text that only begins like the mark keeps those bytes.
    while (end_ < csv::kByteOrderMark.size() && FillAt(end_)) {
    }
    if (std::string_view(buffer_.data(), end_).substr(0, csv::kByteOrderMark.size()) !=
        csv::kByteOrderMark)
      return false;
    at_ = csv::kByteOrderMark.size();
    return true;
  }

  // The next row that is not empty, its fields counted and those kept in
  // Field; false at the end. A row of separators only, which spreadsheets
  // write for rows emptied of their cells, is passed over as an empty line.
  bool Next() {
    for (;;) {
      if (!NextRow()) return false;
      if (content_ || problem_ != RowProblem::kNone) return true;
    }
  }

  std::uint64_t RowLine() const { return row_line_; }
  std::size_t Count() const { return count_; }
  // A kept field of the row.
  const std::string& Field(std::size_t i) const { return fields_[i]; }
  RowProblem Problem() const { return problem_; }
  char Separator() const { return separator_; }

 private:
  bool NextRow() {
    count_ = 0;
    content_ = false;
    problem_ = RowProblem::kNone;
    for (;;) {
      const int c = Peek();
      if (c < 0) return false;
      if (c == '\n') {
        ++at_, ++line_;
      } else if (c == '\r' && PeekSecond() == '\n') {
        at_ += 2, ++line_;
      } else {
        break;
      }
    }
    row_line_ = line_;
    row_start_ = Offset();
    while (ReadField()) {
    }
    if (problem_ == RowProblem::kNone && count_ > csv::kMaxRowFields) {
      problem_ = RowProblem::kTooManyFields;
    } else if (problem_ == RowProblem::kNone && RowTooLong()) {
      problem_ = RowProblem::kTooLong;
    }
    return true;
  }

  int Peek() {
    if (at_ == end_ && !Fill()) return -1;
    return static_cast<unsigned char>(buffer_[at_]);
  }

  // The byte after the next one, which a CR needs to know whether it ends a row.
  int PeekSecond() {
    if (at_ + 1 == end_) {
      // Keep the CR and read on after it.
      base_ += at_;
      buffer_[0] = buffer_[at_];
      at_ = 0;
      end_ = 1;
      if (!FillAt(1)) return -1;
    }
    return static_cast<unsigned char>(buffer_[at_ + 1]);
  }

  bool Fill() {
    base_ += end_;
    at_ = 0;
    end_ = 0;
    return FillAt(0);
  }

  bool FillAt(std::size_t from) {
    if (ended_) return false;
    const auto [count, error] = source_.Read(buffer_.data() + from, buffer_.size() - from);
    CheckFileOperation(error);
    if (count == 0) {
      ended_ = true;
      return false;
    }
    end_ = from + count;
    return true;
  }

  bool IsSeparator(int c) {
    if (separator_ != 0) return c == separator_;
    if (c != ',' && c != ';') return false;
    separator_ = static_cast<char>(c);
    return true;
  }

  // Where the input is, counted from its first byte.
  std::uint64_t Offset() const { return base_ + at_; }

  bool RowTooLong() const { return Offset() - row_start_ > csv::kMaxRowBytes; }

  // Where the next field's bytes go: nowhere for a field that is not kept.
  std::string* NewField() {
    const std::size_t place = count_++;
    if (place >= csv::kMaxRowFields) return nullptr;
    if (place >= fields_.size()) fields_.resize(place + 1);
    std::string& field = fields_[place];
    field.clear();
    return &field;
  }

  // Adds the bytes just read to the field, while the row is within its length.
  void Keep(std::string* field, std::string_view bytes) const {
    if (field != nullptr && !RowTooLong()) field->append(bytes);
  }

  // Reads one field and what ends it; true when another field follows.
  bool ReadField() {
    std::string* field = NewField();
    const std::uint64_t start = Offset();
    if (Peek() == '"') {
      ++at_;
      content_ = true;
      if (!ReadQuoted(field)) return false;
    } else {
      ReadPlain(field);
    }
    if (Offset() != start) content_ = true;
    return AfterField();
  }

  void ReadPlain(std::string* field) {
    for (;;) {
      // The bytes up to the next one that may end the field go in at once.
      const std::size_t start = at_;
      while (at_ < end_) {
        const char c = buffer_[at_];
        if (c == '\n' || c == '\r' || c == ',' || c == ';') break;
        ++at_;
      }
      Keep(field, {buffer_.data() + start, at_ - start});
      const int c = Peek();
      if (c < 0 || c == '\n' || IsSeparator(c)) return;
      if (c == '\r' && PeekSecond() == '\n') return;
      if (at_ < end_ && (c == ',' || c == ';' || c == '\r')) {
        ++at_;
        Keep(field, {buffer_.data() + at_ - 1, 1});
      }
    }
  }

  // False when the input ends inside the quotes.
  bool ReadQuoted(std::string* field) {
    for (;;) {
      const int c = Peek();
      if (c < 0) {
        problem_ = RowProblem::kUnclosedQuote;
        return false;
      }
      ++at_;
      if (c == '"') {
        if (Peek() != '"') return true;
        ++at_;
      } else if (c == '\n') {
        ++line_;
      }
      const char byte = static_cast<char>(c);
      Keep(field, {&byte, 1});
    }
  }

  // Takes what follows a field: a separator (true), or the row's end.
  bool AfterField() {
    const int c = Peek();
    if (c < 0) return false;
    if (IsSeparator(c)) {
      ++at_;
      return true;
    }
    if (c == '\n') {
      ++at_, ++line_;
      return false;
    }
    if (c == '\r' && PeekSecond() == '\n') {
      at_ += 2, ++line_;
      return false;
    }
    // Only text after a closing quote gets here; the row is lost to the
    // line's end.
    problem_ = RowProblem::kTextAfterQuote;
    for (int next = Peek(); next >= 0 && next != '\n'; next = Peek()) ++at_;
    if (Peek() == '\n') ++at_, ++line_;
    return false;
  }

  platform::ByteSource& source_;
  std::vector<char> buffer_;
  std::uint64_t base_ = 0;  // the offset of buffer_[0]
  std::size_t at_ = 0;
  std::size_t end_ = 0;
  bool ended_ = false;
  char separator_ = 0;
  std::uint64_t line_ = 1;
  std::uint64_t row_line_ = 1;
  std::uint64_t row_start_ = 0;
  std::vector<std::string> fields_;  // the kept ones at their places
  std::size_t count_ = 0;
  bool content_ = false;  // a field of the row holds something, if only quotes
  RowProblem problem_ = RowProblem::kNone;
};

// What a reader makes of a text, a line for the byte order mark and one for
// each row: its line, its count of fields, its problem, the separator known
// after it, and the fields of a row without a problem.
template <typename Reader>
std::vector<std::string> RowTranscript(Reader& reader) {
  std::vector<std::string> rows = {reader.SkipByteOrderMark() ? "mark" : "no mark"};
  while (reader.Next()) {
    std::string row = std::to_string(reader.RowLine()) + ": " + std::to_string(reader.Count()) +
                      " fields, problem " + std::to_string(static_cast<int>(reader.Problem())) +
                      ", separator " + std::to_string(static_cast<int>(reader.Separator()));
    if (reader.Problem() == RowProblem::kNone) {
      for (std::size_t i = 0; i < reader.Count(); ++i) {
        row.append(" [").append(reader.Field(i)).append("]");
      }
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace tarvila::test

// The reader is a machine of a few states, one byte deciding each step, so
// that it stops wherever a read ends and goes on with the next read where it
// stopped; within a field it only looks for the bytes that can end it. The
// bytes of the row so far move to the buffer's start before each read, and
// the fields' places with them. A doubled quote is undone in place once its
// field is closed.
#include "storage/csv_rows.h"

#include <algorithm>
#include <cstring>

#include "storage/csv_format.h"
#include "storage/file_failures.h"

namespace tarvila {

namespace {

// The input is read this much at a time, so that a list of any length takes
// no more memory than its cities.
constexpr std::size_t kBlockSize = 256 * 1024;

unsigned char Byte(char c) {
  return static_cast<unsigned char>(c);
}

}  // namespace

enum class CsvRowReader::State : std::uint8_t {
  kRowStart,    // before a row, where empty lines are passed over
  kRowStartCr,  // after a CR there: an empty line's end, or a row's first text
  kFieldStart,
  kPlain,
  kPlainCr,  // after a CR in a plain field: the row's end before an LF, else text
  kQuoted,
  kQuotedQuote,  // after a quote in a quoted field: a doubled one, or the closing one
  kAfterQuote,
  kAfterQuoteCr,
  kSkipLine,  // a row lost to text after a closing quote, up to its LF
  kRowEnd,
  kNoRow,
};

CsvRowReader::CsvRowReader(platform::ByteSource& source)
    : source_(source), buffer_(kBlockSize), fields_(csv::kMaxRowFields) {
  for (const char c : {'\n', '\r', ',', ';'}) ends_plain_[Byte(c)] = true;
  for (const char c : {'"', '\n'}) stops_quoted_[Byte(c)] = true;
}

int CsvRowReader::PeekByte() {
  if (at_ == end_ && !Refill()) return -1;
  return Byte(buffer_[at_]);
}

bool CsvRowReader::SkipByteOrderMark() {
  // The bytes stay the row's until the whole mark is seen: a Windows-1251
  // header may begin with "п", which is the mark's first byte.
  for (const char mark : csv::kByteOrderMark) {
    if (PeekByte() != Byte(mark)) {
      at_ = row_begin_;
      return false;
    }
    ++at_;
  }
  row_begin_ = at_;
  return true;
}

bool CsvRowReader::Next() {
  for (;;) {
    count_ = 0;
    content_ = false;
    problem_ = RowProblem::kNone;
    keeping_ = true;
    dropped_ = 0;
    row_begin_ = at_;
    State state = State::kRowStart;
    while (state != State::kRowEnd) {
      if (at_ == end_ && !Refill()) {
        state = AtEndOfInput(state);
        if (state == State::kNoRow) return false;
      } else {
        state = Step(state);
      }
    }
    if (problem_ == RowProblem::kNone && count_ > csv::kMaxRowFields) {
      problem_ = RowProblem::kTooManyFields;
    } else if (problem_ == RowProblem::kNone && dropped_ + (at_ - row_begin_) > csv::kMaxRowBytes) {
      problem_ = RowProblem::kTooLong;
    }
    if (content_ || problem_ != RowProblem::kNone) return true;
  }
}

// Reads on after the buffer's last byte: false at the end of the input.
bool CsvRowReader::Refill() {
  if (ended_) return false;
  // A row already too long is refused whatever follows; only its end is
  // still to be found.
  if (keeping_ && end_ - row_begin_ > csv::kMaxRowBytes) keeping_ = false;
  if (keeping_) {
    const std::size_t shift = row_begin_;
    std::memmove(buffer_.data(), buffer_.data() + shift, end_ - shift);
    for (std::size_t i = 0; i < std::min(count_, csv::kMaxRowFields); ++i) {
      fields_[i].begin -= shift;
      fields_[i].end -= shift;
    }
    field_begin_ -= shift;
    cr_at_ -= shift;
    at_ -= shift;
    end_ -= shift;
    row_begin_ = 0;
    KeepRoomToRead();
  } else {
    dropped_ += end_ - row_begin_;
    at_ = end_ = row_begin_ = 0;
  }
  const auto [count, error] = source_.Read(buffer_.data() + end_, buffer_.size() - end_);
  CheckFileOperation(error);
  if (count == 0) {
    ended_ = true;
    return false;
  }
  end_ += count;
  return true;
}

// A row within its limit is kept whole, however many reads it takes.
void CsvRowReader::KeepRoomToRead() {
  if (buffer_.size() - end_ < kBlockSize / 2) buffer_.resize(end_ + kBlockSize);
}

CsvRowReader::State CsvRowReader::Step(State state) {
  const char* const data = buffer_.data();
  switch (state) {
    case State::kRowStart:
      if (data[at_] == '\n') {
        row_begin_ = ++at_;
        ++line_;
        return State::kRowStart;
      }
      if (data[at_] == '\r') {
        cr_at_ = row_begin_ = at_++;
        return State::kRowStartCr;
      }
      row_line_ = line_;
      StartField(at_);
      return State::kFieldStart;
    case State::kRowStartCr:
      if (data[at_] == '\n') {
        row_begin_ = ++at_;
        ++line_;
        return State::kRowStart;
      }
      row_line_ = line_;
      StartField(cr_at_);
      return State::kPlain;
    case State::kFieldStart:
      if (data[at_] == '"') return StartQuoted();
      return ReadPlain();
    case State::kPlain:
      return ReadPlain();
    case State::kPlainCr:
      if (data[at_] != '\n') return State::kPlain;  // the CR is text
      EndField(cr_at_);
      ++at_;
      ++line_;
      return State::kRowEnd;
    case State::kQuoted: {
      std::size_t at = at_;
      for (;;) {
        while (at < end_ && !stops_quoted_[Byte(data[at])]) ++at;
        if (at == end_ || data[at] == '"') break;
        ++at;
        ++line_;
      }
      at_ = at;
      if (at == end_) return State::kQuoted;
      ++at_;
      return State::kQuotedQuote;
    }
    case State::kQuotedQuote:
      if (data[at_] == '"') {
        escaped_ = true;
        ++at_;
        return State::kQuoted;
      }
      EndQuotedField(at_ - 1);
      return State::kAfterQuote;
    case State::kAfterQuote:
      if (IsSeparator(data[at_])) {
        StartField(++at_);
        return State::kFieldStart;
      }
      if (data[at_] == '\n') {
        ++at_;
        ++line_;
        return State::kRowEnd;
      }
      if (data[at_] == '\r') {
        ++at_;
        return State::kAfterQuoteCr;
      }
      problem_ = RowProblem::kTextAfterQuote;
      return State::kSkipLine;
    case State::kAfterQuoteCr:
      if (data[at_] == '\n') {
        ++at_;
        ++line_;
        return State::kRowEnd;
      }
      problem_ = RowProblem::kTextAfterQuote;
      return State::kSkipLine;
    case State::kSkipLine: {
      const void* const line_feed = std::memchr(data + at_, '\n', end_ - at_);
      if (line_feed == nullptr) {
        at_ = end_;
        return State::kSkipLine;
      }
      at_ = static_cast<std::size_t>(static_cast<const char*>(line_feed) - data) + 1;
      ++line_;
      return State::kRowEnd;
    }
    case State::kRowEnd:
    case State::kNoRow:
      break;
  }
  return state;
}

CsvRowReader::State CsvRowReader::StartQuoted() {
  content_ = true;
  escaped_ = false;
  field_begin_ = ++at_;
  return State::kQuoted;
}

// Reads plain fields as long as one follows another within the buffer: the
// row's usual run, which only the bytes that can end a field interrupt. The
// row's counts are held in locals meanwhile, which the stores of the fields'
// places would otherwise make the compiler load again at every field.
CsvRowReader::State CsvRowReader::ReadPlain() {
  const char* const data = buffer_.data();
  FieldView* const fields = fields_.data();
  const std::size_t end = end_;
  const std::size_t kept = keeping_ ? csv::kMaxRowFields : 0;
  std::size_t at = at_;
  std::size_t begin = field_begin_;
  std::size_t count = count_;
  bool content = content_;
  const auto leave = [&](std::size_t next, State state) {
    at_ = next;
    field_begin_ = begin;
    count_ = count;
    content_ = content;
    return state;
  };
  for (;;) {
    while (at < end && !ends_plain_[Byte(data[at])]) ++at;
    if (at == end) return leave(at, State::kPlain);
    const char c = data[at];
    if (c == '\r') {
      cr_at_ = at;
      return leave(at + 1, State::kPlainCr);
    }
    content = content || at != begin;
    if (count <= kept) fields[count - 1] = {begin, at};
    ++at;
    if (c == '\n') {
      ++line_;
      return leave(at, State::kRowEnd);
    }
    // Only the separator ends a plain field besides the line ends; until it
    // is known, either one does and becomes it.
    if (separator_ == 0) Decide(c);
    ++count;
    begin = at;
    if (at == end || data[at] == '"') return leave(at, State::kFieldStart);
  }
}

// Where the input ends in each state: the row ends there, if there is one.
CsvRowReader::State CsvRowReader::AtEndOfInput(State state) {
  switch (state) {
    case State::kRowStart:
      return State::kNoRow;
    case State::kRowStartCr:
      row_line_ = line_;
      StartField(cr_at_);
      EndField(at_);
      break;
    case State::kFieldStart:
    case State::kPlain:
    case State::kPlainCr:  // the CR is text
      EndField(at_);
      break;
    case State::kQuoted:
      problem_ = RowProblem::kUnclosedQuote;
      break;
    case State::kQuotedQuote:
      EndQuotedField(at_ - 1);
      break;
    case State::kAfterQuoteCr:
      problem_ = RowProblem::kTextAfterQuote;
      break;
    case State::kAfterQuote:
    case State::kSkipLine:
    case State::kRowEnd:
    case State::kNoRow:
      break;
  }
  return State::kRowEnd;
}

void CsvRowReader::StartField(std::size_t at) {
  ++count_;
  field_begin_ = at;
}

void CsvRowReader::EndField(std::size_t end) {
  if (end != field_begin_) content_ = true;
  if (keeping_ && count_ <= csv::kMaxRowFields) fields_[count_ - 1] = {field_begin_, end};
}

void CsvRowReader::EndQuotedField(std::size_t closing_quote) {
  if (!keeping_ || count_ > csv::kMaxRowFields) return;
  std::size_t end = closing_quote;
  if (escaped_) {
    // Every quote inside comes doubled: one of each pair stays.
    char* const data = buffer_.data();
    end = field_begin_;
    for (std::size_t at = field_begin_; at < closing_quote; ++at) {
      data[end++] = data[at];
      if (data[at] == '"') ++at;
    }
  }
  fields_[count_ - 1] = {field_begin_, end};
}

void CsvRowReader::Decide(char separator) {
  if (separator_ != 0) return;
  separator_ = separator;
  ends_plain_[Byte(separator == ',' ? ';' : ',')] = false;
}

bool CsvRowReader::IsSeparator(char c) {
  if (separator_ != 0) return c == separator_;
  if (c != ',' && c != ';') return false;
  Decide(c);
  return true;
}

}  // namespace tarvila

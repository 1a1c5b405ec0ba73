#include "storage/csv_import.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <string_view>

#include "console/errors.h"
#include "console/message_text.h"
#include "storage/file_failures.h"

namespace tarvila {

namespace {

// The input is read this much at a time, so that a list of any length takes
// no more memory than its cities.
constexpr std::size_t kBlockSize = 256 * 1024;

// A field's text shown in a reason is cut to this many bytes: a broken quote
// can make a field of the whole rest of the file.
constexpr std::size_t kShownFieldBytes = 40;
// The columns without a use that a diagnostic names; the others it counts.
constexpr std::size_t kShownIgnoredColumns = 3;

enum class RowProblem { kNone, kUnclosedQuote, kTextAfterQuote, kTooManyFields, kTooLong };

// Splits the input into rows of fields. Until the separator is known, both
// "," and ";" separate, and the first one met decides: the header has no
// other use for either. Every field of a row is kept until KeepOnly names
// those that are wanted; a row beyond the limits keeps no more bytes, and is
// read to its end only to count its lines.
class RowReader {
 public:
  explicit RowReader(platform::ByteSource& source)
      : source_(source), buffer_(kBlockSize), kept_(csv::kMaxRowFields, true) {}

  // True when there was one.
  bool SkipByteOrderMark() {
    for (const char mark : csv::kByteOrderMark) {
      if (Peek() != static_cast<unsigned char>(mark)) return false;
      ++at_;
    }
    return true;
  }

  // From the next row on, only the fields at these places are kept.
  void KeepOnly(std::span<const std::size_t> places) {
    kept_.assign(csv::kMaxRowFields, false);
    for (const std::size_t place : places) kept_[place] = true;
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
    if (place >= kept_.size() || !kept_[place]) return nullptr;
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
  std::vector<bool> kept_;
  std::vector<std::string> fields_;  // the kept ones at their places
  std::size_t count_ = 0;
  bool content_ = false;  // a field of the row holds something, if only quotes
  RowProblem problem_ = RowProblem::kNone;
};

// A column's name as it is compared: without the blanks around it, in
// small letters, Latin and Cyrillic.
std::u16string ComparedName(std::u16string name) {
  const auto blank = [](char16_t c) { return c == u' ' || c == u'\t'; };
  while (!name.empty() && blank(name.back())) name.pop_back();
  const auto first = std::ranges::find_if_not(name, blank);
  name.erase(name.begin(), first);
  for (char16_t& c : name) {
    if ((c >= u'A' && c <= u'Z') || (c >= u'\u0410' && c <= u'\u042F')) {
      c = static_cast<char16_t>(c + 0x20);
    } else if (c == u'\u0401') {
      c = u'\u0451';
    }
  }
  return name;
}

// The column a header's field names, and whether by its Russian name.
struct HeaderColumn {
  std::size_t column;
  bool russian;
};

std::optional<HeaderColumn> FindColumn(const platform::TextCodec& utf8, std::string_view field) {
  const std::u16string name = ComparedName(utf8.Decode(field));
  for (std::size_t column = 0; column < csv::kColumns.size(); ++column) {
    if (name == ComparedName(utf8.Decode(csv::kColumns[column]))) {
      return HeaderColumn{column, false};
    }
    if (name == ComparedName(utf8.Decode(csv::kSpreadsheetColumns[column]))) {
      return HeaderColumn{column, true};
    }
  }
  return std::nullopt;
}

// The text encoding of a file, found out as it is read.
enum class TextEncoding { kUndecided, kUtf8, kNames };

// Where each of the city's columns is in the rows.
using ColumnPlaces = std::array<std::size_t, csv::kColumns.size()>;

class CityRows {
 public:
  CityRows(RowReader& rows, const NameConversion& names, CsvListener& listener,
           const CsvReading& reading, bool byte_order_mark)
      : rows_(rows),
        names_(names),
        listener_(listener),
        reading_(reading),
        utf8_("UTF-8"),
        encoding_(byte_order_mark ? TextEncoding::kUtf8 : TextEncoding::kUndecided),
        byte_order_mark_(byte_order_mark) {}

  // Finds the columns; false, with the reason told, when the header lacks one.
  bool ReadHeader() {
    if (!rows_.Next()) return Refuse(u"нет заголовка: файл пуст");
    if (rows_.Problem() != RowProblem::kNone) return Refuse(ProblemReason(rows_.Problem()));
    width_ = rows_.Count();
    places_.fill(width_);
    std::vector<std::u16string> ignored;
    std::size_t ignored_count = 0;
    bool russian = false;
    for (std::size_t i = 0; i < width_; ++i) {
      const std::optional<std::string_view> field = Text(rows_.Field(i));
      if (!field) return Refuse(NotUtf8Reason(u"заголовок"));
      const std::optional<HeaderColumn> found = FindColumn(utf8_, *field);
      if (!found) {
        if (ignored.size() < kShownIgnoredColumns) ignored.push_back(Shown(*field));
        ++ignored_count;
        continue;
      }
      russian = russian || found->russian;
      std::size_t& place = places_[found->column];
      if (place != width_) {
        return Refuse(u"столбец \"" + AsciiText(csv::kColumns[found->column]) +
                      u"\" в заголовке дважды");
      }
      place = i;
    }
    spreadsheet_ = russian || rows_.Separator() == kSpreadsheetCsv.separator;
    std::u16string missing;
    for (std::size_t column = 0; column < places_.size(); ++column) {
      if (places_[column] != width_) continue;
      missing += (missing.empty() ? u"" : u", ") + AsciiText(csv::kColumns[column]);
    }
    if (!missing.empty()) return Refuse(u"в заголовке нет столбцов: " + missing);
    if (ignored_count != 0) listener_.IgnoredColumns(ignored, ignored_count);
    rows_.KeepOnly(places_);
    return true;
  }

  // Reads the rows after the header into `cities`, a list with Append(city);
  // returns how many were refused.
  template <typename List>
  std::uint64_t ReadCities(List& cities) {
    TCity city;
    while (rows_.Next()) {
      if (const std::optional<std::u16string> reason = ReadCity(city)) {
        listener_.Refused(rows_.RowLine(), *reason);
        ++refused_;
      } else if (refused_ == 0) {
        // Nothing after a refusal will be saved: only the reasons count.
        cities.Append(city);
      }
    }
    return refused_;
  }

  std::uint64_t Refused() const { return refused_; }

 private:
  bool Refuse(std::u16string_view reason) {
    listener_.Refused(rows_.RowLine(), reason);
    ++refused_;
    return false;
  }

  std::u16string Shown(std::string_view field) const {
    if (field.size() <= kShownFieldBytes) return utf8_.Decode(field);
    return utf8_.Decode(field.substr(0, kShownFieldBytes)) + u"...";
  }

  std::u16string Quoted(std::string_view field) const { return u"\"" + Shown(field) + u"\""; }

  static std::u16string ProblemReason(RowProblem problem) {
    switch (problem) {
      case RowProblem::kUnclosedQuote:
        return u"кавычка не закрыта до конца файла";
      case RowProblem::kTextAfterQuote:
        return u"после закрывающей кавычки - не разделитель";
      case RowProblem::kTooManyFields:
        return u"полей больше " + DecimalText(csv::kMaxRowFields);
      case RowProblem::kTooLong:
        return u"строка длиннее " + DecimalText(csv::kMaxRowBytes) + u" байт";
      case RowProblem::kNone:
        break;
    }
    return {};
  }

  // The field's bytes as UTF-8 text, or none when the file's encoding does
  // not hold them. Until a field that is not ASCII, the file may be either.
  std::optional<std::string_view> Text(const std::string& field) {
    if (std::ranges::all_of(field, [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
      return field;
    }
    if (encoding_ != TextEncoding::kNames && IsUtf8(field)) {
      encoding_ = TextEncoding::kUtf8;
      return field;
    }
    if (encoding_ == TextEncoding::kUtf8) return std::nullopt;
    encoding_ = TextEncoding::kNames;
    converted_.clear();
    names_.AppendUtf8(converted_, field);
    return converted_;
  }

  // Why a text is not read: the encodings that were tried.
  std::u16string NotUtf8Reason(std::u16string_view what) const {
    if (byte_order_mark_) return std::u16string(what) + u" не в UTF-8";
    return std::u16string(what) + u" не в UTF-8, как текст выше, и файл не в " +
           AsciiText(names_.EncodingName());
  }

  std::u16string NameReason(NameConversion::Refusal refusal) const {
    const std::u16string encoding = AsciiText(names_.EncodingName());
    switch (refusal) {
      case NameConversion::Refusal::kNotUtf8:
        return NotUtf8Reason(u"название");
      case NameConversion::Refusal::kMissingCharacter:
        return u"в названии знак, которого нет в " + encoding;
      case NameConversion::Refusal::kTooLong:
        return u"название длиннее 50 байт в " + encoding;
      case NameConversion::Refusal::kNone:
        break;
    }
    return {};
  }

  const std::string& Column(std::size_t column) const { return rows_.Field(places_[column]); }

  // The area's value, or why it is refused.
  std::optional<std::u16string> ReadArea(const std::string& area, double& value) const {
    const auto commas = std::ranges::count(area, ',');
    const auto points = std::ranges::count(area, '.');
    if (commas + points > 1) {
      return u"площадь не прочесть без догадки о разделителе тысяч: " + Quoted(area);
    }
    // In a "," file, a comma in a field was quoted: a spreadsheet's save of
    // the number as shown.
    if (commas == 1 && rows_.Separator() == ',' && reading_.decimal_separator != u',') {
      return u"площадь с десятичной запятой в файле с запятыми между полями: " + Quoted(area) +
             u"; сохраните файл с \";\" между полями или с точкой в числах";
    }
    const std::optional<double> parsed = ParseArea(area, commas == 1);
    if (!parsed) return u"площадь не число: " + Quoted(area);
    value = *parsed;
    return std::nullopt;
  }

  // The row's city, or why it is refused.
  std::optional<std::u16string> ReadCity(TCity& city) {
    if (rows_.Problem() != RowProblem::kNone) return ProblemReason(rows_.Problem());
    if (rows_.Count() != width_) {
      return u"полей " + DecimalText(rows_.Count()) + u", а столбцов в заголовке " +
             DecimalText(width_);
    }
    std::optional<std::string_view> name = Text(Column(csv::kNameColumn));
    if (!name) return NotUtf8Reason(u"название");
    if (spreadsheet_) name = WithoutTextMark(*name);
    const NameConversion::Refusal refusal = names_.ToName(*name, city.Name);
    if (refusal != NameConversion::Refusal::kNone) return NameReason(refusal);
    const std::string& phone_code = Column(csv::kPhoneCodeColumn);
    if (const auto value = ParsePhoneCode(phone_code)) {
      city.PhoneCode = *value;
    } else {
      return u"телефонный код не число от 0 до 65535: " + Quoted(phone_code);
    }
    const std::string& year = Column(csv::kYearColumn);
    if (const auto value = ParseSigned32(year)) {
      city.Year = *value;
    } else {
      return u"год не целое число от -2147483648 до 2147483647: " + Quoted(year);
    }
    const std::string& population = Column(csv::kPopulationColumn);
    if (const auto value = ParseSigned32(population)) {
      city.Population = *value;
    } else {
      return u"население не целое число от -2147483648 до 2147483647: " + Quoted(population);
    }
    return ReadArea(Column(csv::kAreaColumn), city.Square);
  }

  RowReader& rows_;
  const NameConversion& names_;
  CsvListener& listener_;
  const CsvReading& reading_;
  platform::TextCodec utf8_;
  TextEncoding encoding_;
  bool byte_order_mark_;
  bool spreadsheet_ = false;
  std::string converted_;  // a field's text, where the file is not UTF-8
  std::size_t width_ = 0;
  ColumnPlaces places_{};
  std::uint64_t refused_ = 0;
};

template <typename List>
std::uint64_t ReadCsvCitiesInto(platform::ByteSource& source, const NameConversion& names,
                                List& cities, CsvListener& listener, const CsvReading& reading) {
  RowReader rows(source);
  const bool byte_order_mark = rows.SkipByteOrderMark();
  CityRows city_rows(rows, names, listener, reading, byte_order_mark);
  if (!city_rows.ReadHeader()) return city_rows.Refused();
  return city_rows.ReadCities(cities);
}

}  // namespace

std::uint64_t ReadCsvCities(platform::ByteSource& source, const NameConversion& names,
                            Cities& cities, CsvListener& listener, const CsvReading& reading) {
  return ReadCsvCitiesInto(source, names, cities, listener, reading);
}

std::uint64_t ReadCsvCities(platform::ByteSource& source, const NameConversion& names,
                            EncodedCities& cities, CsvListener& listener,
                            const CsvReading& reading) {
  return ReadCsvCitiesInto(source, names, cities, listener, reading);
}

}  // namespace tarvila

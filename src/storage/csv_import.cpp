#include "storage/csv_import.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "console/errors.h"
#include "console/message_text.h"
#include "storage/csv_rows.h"

namespace tarvila {

namespace {

// A field's text shown in a reason is cut to this many bytes: a broken quote
// can make a field of the whole rest of the file.
constexpr std::size_t kShownFieldBytes = 40;
// The columns without a use that a diagnostic names; the others it counts.
constexpr std::size_t kShownIgnoredColumns = 3;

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
  CityRows(CsvRowReader& rows, const NameConversion& names, CsvListener& listener,
           const CsvReading& reading, bool byte_order_mark)
      : rows_(rows),
        names_(names),
        listener_(listener),
        reading_(reading),
        utf8_(names.Utf8()),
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
  std::optional<std::string_view> Text(std::string_view field) {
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

  std::string_view Column(std::size_t column) const { return rows_.Field(places_[column]); }

  // The area's value, or why it is refused.
  std::optional<std::u16string> ReadArea(std::string_view area, double& value) const {
    std::size_t commas = 0;
    std::size_t points = 0;
    for (const char c : area) {
      commas += c == ',';
      points += c == '.';
    }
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

  // The row's name, or why it is refused.
  std::optional<std::u16string> ReadName(std::string_view field, CityName& name) {
    // Once the file is known to be UTF-8, the name's conversion finds the
    // bytes that are not; only a refusal has to know whether they are why.
    const bool utf8 = encoding_ == TextEncoding::kUtf8;
    std::optional<std::string_view> text = utf8 ? field : Text(field);
    if (!text) return NotUtf8Reason(u"название");
    if (spreadsheet_) text = WithoutTextMark(*text);
    const NameConversion::Refusal refusal = names_.ToName(*text, name);
    if (refusal == NameConversion::Refusal::kNone) return std::nullopt;
    if (utf8 && !IsUtf8(field)) return NotUtf8Reason(u"название");
    return NameReason(refusal);
  }

  // The row's city, or why it is refused.
  std::optional<std::u16string> ReadCity(TCity& city) {
    if (rows_.Problem() != RowProblem::kNone) return ProblemReason(rows_.Problem());
    if (rows_.Count() != width_) {
      return u"полей " + DecimalText(rows_.Count()) + u", а столбцов в заголовке " +
             DecimalText(width_);
    }
    if (std::optional<std::u16string> refusal = ReadName(Column(csv::kNameColumn), city.Name)) {
      return refusal;
    }
    const std::string_view phone_code = Column(csv::kPhoneCodeColumn);
    if (const auto value = ParsePhoneCode(phone_code)) {
      city.PhoneCode = *value;
    } else {
      return u"телефонный код не число от 0 до 65535: " + Quoted(phone_code);
    }
    const std::string_view year = Column(csv::kYearColumn);
    if (const auto value = ParseSigned32(year)) {
      city.Year = *value;
    } else {
      return u"год не целое число от -2147483648 до 2147483647: " + Quoted(year);
    }
    const std::string_view population = Column(csv::kPopulationColumn);
    if (const auto value = ParseSigned32(population)) {
      city.Population = *value;
    } else {
      return u"население не целое число от -2147483648 до 2147483647: " + Quoted(population);
    }
    return ReadArea(Column(csv::kAreaColumn), city.Square);
  }

  CsvRowReader& rows_;
  const NameConversion& names_;
  CsvListener& listener_;
  const CsvReading& reading_;
  const platform::TextCodec& utf8_;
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
  CsvRowReader rows(source);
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

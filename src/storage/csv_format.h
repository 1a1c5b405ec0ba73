// Cities as CSV, for spreadsheets and scripts: the pieces that the export
// and the import share.
//
// Written (RFC 4180): UTF-8, CR LF after every row, the header
//
//   name,phone_code,year,population,area
//
// then one city a row in list order. A field is quoted only when it holds
// the separator, a quote, CR or LF; a quote inside is doubled. Integers are
// decimal; the area is the shortest text that reads back to the same double
// ("nan", "inf", "-inf" for the values that are not finite), so an export
// read back gives the same bits, NaN payloads aside: every NaN is "nan". The
// density is derived, so it is not written.
//
// The spreadsheet style is what a spreadsheet opens by a double click in the
// user's locale: its decimal separator in the area, ";" between fields where
// that is a comma (else ","), and a UTF-8 byte order mark, without which it
// takes the file for the system's 8-bit encoding. Its header names the
// columns in Russian, as a user types them in a spreadsheet:
//
//   Название;Телефонный код;Год основания;Население;Площадь
//
// and that header is what tells the import that the file is in this style,
// as nothing else survives a spreadsheet's save: the byte order mark is
// dropped, and in an English locale the separators are the plain ones.
//
// A spreadsheet runs a cell that begins with = + - or @ as a formula (a
// tab or CR before them is passed over); a name that begins with one of
// them, or with the apostrophe itself, gets an apostrophe in front, which
// spreadsheets keep as text and show. The import of this style takes exactly
// that one apostrophe away again, so every name comes back byte for byte.
// The plain style is for programs and keeps every name as it is.
//
// Names are the record's 8-bit bytes; in the file they are UTF-8.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cities/city.h"
#include "console/byte_builder.h"
#include "platform/encoding.h"

namespace tarvila {

namespace csv {
inline constexpr std::size_t kNameColumn = 0;
inline constexpr std::size_t kPhoneCodeColumn = 1;
inline constexpr std::size_t kYearColumn = 2;
inline constexpr std::size_t kPopulationColumn = 3;
inline constexpr std::size_t kAreaColumn = 4;
inline constexpr std::array<std::string_view, 5> kColumns = {"name", "phone_code", "year",
                                                             "population", "area"};
// The same columns as the spreadsheet style names them, in UTF-8.
inline constexpr std::array<std::string_view, 5> kSpreadsheetColumns = {
    "Название", "Телефонный код", "Год основания", "Население", "Площадь"};
// What keeps a spreadsheet from taking a name for a formula.
inline constexpr char kTextMark = '\'';
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
inline constexpr std::string_view kRowEnd = "\r\n";
}  // namespace csv

struct CsvStyle {
  char separator = ',';
  char decimal_point = '.';
  bool byte_order_mark = false;
  // Russian column names, and names kept from being formulas.
  bool spreadsheet = false;
};
inline constexpr CsvStyle kPlainCsv{};
inline constexpr CsvStyle kSpreadsheetCsv{';', ',', true, true};

// The spreadsheet style for the user's decimal separator and, where the
// system has one, list separator (0 for none): ";" between fields where the
// decimal separator is a comma, "," otherwise.
CsvStyle SpreadsheetCsv(char16_t decimal_separator, char16_t list_separator);

// Whether a name needs the text mark in a spreadsheet; and, read from one,
// the name without it when it has one.
bool NeedsTextMark(std::string_view name);
std::string_view WithoutTextMark(std::string_view field);

// Whether the bytes are UTF-8 throughout.
bool IsUtf8(std::string_view text);

// Names between the record's 8-bit encoding and UTF-8.
class NameConversion {
 public:
  explicit NameConversion(std::string_view ansi_encoding);

  // Appends the name in UTF-8, or writes it at the cursor. A byte the
  // encoding leaves undefined becomes U+FFFD, which the import refuses.
  void AppendUtf8(std::string& text, std::string_view name) const;
  void WriteUtf8(ByteBuilder::Cursor& cursor, std::string_view name) const;
  // Where the encoding has one byte a character, which bytes of a name have
  // a UTF-8 text with any of `bytes` in it; empty for the other encodings,
  // whose bytes do not convert one by one.
  std::optional<std::array<bool, 256>> BytesWhoseTextHolds(std::string_view bytes) const;

  enum class Refusal { kNone, kNotUtf8, kMissingCharacter, kTooLong };
  // The UTF-8 text as a city's name, or why it cannot be one: a name is
  // never cut or given a substitute character. A name is given only for
  // text that is UTF-8 throughout; of several reasons, the first met.
  Refusal ToName(std::string_view utf8, CityName& name) const;

  const std::string& EncodingName() const { return ansi_.Name(); }
  // The converter of UTF-8 text that it uses, for the same reading's other texts.
  const platform::TextCodec& Utf8() const { return utf8_; }

 private:
  Refusal ToNameSlowly(std::string_view utf8, CityName& name) const;

  platform::TextCodec ansi_;
  platform::TextCodec utf8_;
  // A character's UTF-8 bytes in a room of fixed size, which a quick write
  // copies whole.
  struct Utf8Character {
    std::array<char, 4> bytes{};
    std::uint8_t size = 0;
  };

  // For an encoding of one byte a character: each byte's UTF-8 text, and
  // each UTF-16 unit's byte (-1 for none), so that both ways are lookups.
  std::vector<Utf8Character> byte_texts_;
  std::vector<std::int16_t> unit_bytes_;
};

// Whether the field has to be quoted: it holds the separator, a quote, CR or LF.
bool NeedsQuotes(std::string_view field, char separator);

// The header row, with its row end; the byte order mark is not part of it.
std::string CsvHeader(const CsvStyle& style);

// The numbers of a row's fields; empty when the text is not one: an
// optional minus sign and decimal digits, in the field's range.
std::optional<std::uint16_t> ParsePhoneCode(std::string_view text);
std::optional<std::int32_t> ParseSigned32(std::string_view text);
// Any double in the shortest-text or the usual notation, "nan", "inf" and
// "-inf"; with a decimal comma, "," in place of "." too.
std::optional<double> ParseArea(std::string_view text, bool decimal_comma);

}  // namespace tarvila

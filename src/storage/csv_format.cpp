#include "storage/csv_format.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <system_error>

namespace tarvila {

namespace {

constexpr char16_t kReplacementCharacter = u'\uFFFD';

// The UTF-8 bytes of a unit that is no surrogate; returns their end.
char* WriteUtf8Unit(char* at, char16_t unit) {
  if (unit < 0x80) {
    *at++ = static_cast<char>(unit);
  } else if (unit < 0x800) {
    *at++ = static_cast<char>(0xC0 | (unit >> 6));
    *at++ = static_cast<char>(0x80 | (unit & 0x3F));
  } else {
    *at++ = static_cast<char>(0xE0 | (unit >> 12));
    *at++ = static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
    *at++ = static_cast<char>(0x80 | (unit & 0x3F));
  }
  return at;
}

// The code point of three or four bytes, or of bytes that are no UTF-8,
// that starts `text` at `at`; as NextCodePoint.
long LongerCodePoint(std::string_view text, std::size_t& at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  std::size_t length = 0;
  long point = 0;
  long least = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, point = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, point = lead & 0x0F, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, point = lead & 0x07, least = 0x10000;
  } else {
    return -1;
  }
  if (at + length > text.size()) return -1;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return -1;
    point = (point << 6) | (byte(at + i) & 0x3F);
  }
  if (point < least || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return -1;
  at += length;
  return point;
}

// The code point that starts `text` at `at`, and moves past it; -1 for bytes
// that are no UTF-8: a stray continuation, a long form, a surrogate. ASCII
// and the two-byte forms, Latin and Cyrillic letters, take the short way.
inline long NextCodePoint(std::string_view text, std::size_t& at) {
  const unsigned char lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) {
    ++at;
    return lead;
  }
  // From 0xC2 on, a lead of two bytes makes no long form.
  if (lead >= 0xC2 && lead < 0xE0 && at + 1 < text.size()) {
    const unsigned char next = static_cast<unsigned char>(text[at + 1]);
    if ((next & 0xC0) == 0x80) {
      at += 2;
      return (long{lead} & 0x1F) << 6 | (next & 0x3F);
    }
  }
  return LongerCodePoint(text, at);
}

// The whole text must be the number: "12a" stops early, "65536" overflows 16 bits, and an empty
// text, a blank or a plus in front fails at once. A minus is taken only for signed types.
template <typename Integer>
std::optional<Integer> ParseInteger(std::string_view text) {
  Integer value{};
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

}  // namespace

NameConversion::NameConversion(std::string_view ansi_encoding)
    : ansi_(ansi_encoding), utf8_("UTF-8") {
  const std::array<char16_t, 256>* characters = ansi_.ByteCharacters();
  if (characters == nullptr) return;
  byte_texts_.resize(256);
  unit_bytes_.assign(65536, -1);
  for (std::size_t byte = 0; byte < 256; ++byte) {
    const char16_t unit = (*characters)[byte];
    Utf8Character& text = byte_texts_[byte];
    text.size =
        static_cast<std::uint8_t>(WriteUtf8Unit(text.bytes.data(), unit) - text.bytes.data());
    // A byte the encoding leaves undefined has no character to come back from.
    if (unit != kReplacementCharacter) unit_bytes_[unit] = static_cast<std::int16_t>(byte);
  }
}

void NameConversion::AppendUtf8(std::string& text, std::string_view name) const {
  if (byte_texts_.empty()) {
    text += utf8_.Encode(ansi_.Decode(name));
    return;
  }
  for (const char byte : name) {
    const Utf8Character& character = byte_texts_[static_cast<unsigned char>(byte)];
    text.append(character.bytes.data(), character.size);
  }
}

void NameConversion::WriteUtf8(ByteBuilder::Cursor& cursor, std::string_view name) const {
  if (byte_texts_.empty()) {
    cursor.Append(utf8_.Encode(ansi_.Decode(name)));
    return;
  }
  char* at = cursor.Room(name.size() * sizeof(Utf8Character{}.bytes));
  for (const char byte : name) {
    const Utf8Character& character = byte_texts_[static_cast<unsigned char>(byte)];
    std::memcpy(at, character.bytes.data(), character.bytes.size());
    at += character.size;
  }
  cursor.AdvanceTo(at);
}

std::optional<std::array<bool, 256>> NameConversion::BytesWhoseTextHolds(
    std::string_view bytes) const {
  if (byte_texts_.empty()) return std::nullopt;
  std::array<bool, 256> holding{};
  for (std::size_t byte = 0; byte < holding.size(); ++byte) {
    const Utf8Character& character = byte_texts_[byte];
    const std::string_view text(character.bytes.data(), character.size);
    holding[byte] = text.find_first_of(bytes) != std::string_view::npos;
  }
  return holding;
}

NameConversion::Refusal NameConversion::ToName(std::string_view utf8, CityName& name) const {
  if (unit_bytes_.empty()) return ToNameSlowly(utf8, name);
  // Built in a local room, which no other store can touch, so that the
  // table's place is loaded once.
  const std::int16_t* const unit_bytes = unit_bytes_.data();
  std::array<char, kNameCapacity> chars{};
  std::size_t length = 0;
  for (std::size_t at = 0; at < utf8.size();) {
    const long point = NextCodePoint(utf8, at);
    if (point < 0) return Refusal::kNotUtf8;
    if (point > 0xFFFF || unit_bytes[point] < 0) return Refusal::kMissingCharacter;
    if (length == kNameCapacity) return Refusal::kTooLong;
    chars[length++] = static_cast<char>(unit_bytes[point]);
  }
  name.length = static_cast<std::uint8_t>(length);
  name.chars = chars;
  return Refusal::kNone;
}

// For an encoding whose characters take several bytes: a name is what
// converts there and back to the very same text.
NameConversion::Refusal NameConversion::ToNameSlowly(std::string_view utf8, CityName& name) const {
  if (!IsUtf8(utf8)) return Refusal::kNotUtf8;
  const std::u16string text = utf8_.Decode(utf8);
  if (utf8_.Encode(text) != utf8) return Refusal::kNotUtf8;
  const std::string bytes = ansi_.Encode(text);
  if (ansi_.Decode(bytes) != text) return Refusal::kMissingCharacter;
  if (bytes.size() > kNameCapacity) return Refusal::kTooLong;
  name = CityName::From(bytes);
  return Refusal::kNone;
}

CsvStyle SpreadsheetCsv(char16_t decimal_separator, char16_t list_separator) {
  CsvStyle style = kSpreadsheetCsv;
  style.decimal_point = decimal_separator == u',' ? ',' : '.';
  // The two characters must differ, since AppendCsvRow does not quote the area. With "," for both
  // settings the separator stays ";"; with "." and ";" it becomes ";" as well.
  style.separator = style.decimal_point == ',' ? ';' : ',';
  // The regional settings' list separator, where it is one the import reads
  // and does not clash with the decimal one.
  if ((list_separator == u',' || list_separator == u';') && list_separator != decimal_separator) {
    style.separator = static_cast<char>(list_separator);
  }
  return style;
}

namespace {

// What a spreadsheet takes for the start of a formula, after the blanks it
// passes over.
bool StartsFormula(std::string_view text) {
  while (!text.empty() && (text.front() == '\t' || text.front() == '\r')) text.remove_prefix(1);
  return !text.empty() &&
         (text.front() == '=' || text.front() == '+' || text.front() == '-' || text.front() == '@');
}

}  // namespace

// The apostrophe counts too, so that removal is unambiguous: the name '=x is written as ''=x and
// comes back whole, where unmarked it would come back as =x.
bool NeedsTextMark(std::string_view name) {
  return StartsFormula(name) || (!name.empty() && name.front() == csv::kTextMark);
}

std::string_view WithoutTextMark(std::string_view field) {
  if (field.empty() || field.front() != csv::kTextMark) return field;
  const std::string_view rest = field.substr(1);
  // An apostrophe that marks nothing is part of the name: 's stays as it is, while '-x becomes -x.
  return NeedsTextMark(rest) ? rest : field;
}

bool IsUtf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    if (NextCodePoint(text, at) < 0) return false;
  }
  return true;
}

bool NeedsQuotes(std::string_view field, char separator) {
  for (const char c : field) {
    if (c == separator || c == '"' || c == '\r' || c == '\n') return true;
  }
  return false;
}

std::string CsvHeader(const CsvStyle& style) {
  std::string header;
  for (const std::string_view column :
       style.spreadsheet ? csv::kSpreadsheetColumns : csv::kColumns) {
    if (!header.empty()) header += style.separator;
    header += column;
  }
  return header + std::string(csv::kRowEnd);
}

std::optional<std::uint16_t> ParsePhoneCode(std::string_view text) {
  return ParseInteger<std::uint16_t>(text);
}

std::optional<std::int32_t> ParseSigned32(std::string_view text) {
  return ParseInteger<std::int32_t>(text);
}

std::optional<double> ParseArea(std::string_view text, bool decimal_comma) {
  std::string copy;  // only for a decimal comma
  if (decimal_comma) {
    copy.assign(text);
    std::ranges::replace(copy, ',', '.');
    text = copy;
  }
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // Beyond the largest double, or below the least denormal, is no area.
  if (error != std::errc() || stop != end || text.empty()) return std::nullopt;
  return value;
}

}  // namespace tarvila

#include "cities/city_writer.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string_view>
#include <utility>

#include "console/byte_builder.h"
#include "console/numbers.h"

namespace tarvila {

namespace {

// The lines of real numbers, as templates of FormatFixed.
constexpr std::u16string_view kSquareLine = u"  Площадь: %f кв.км";
constexpr std::u16string_view kDensityLine = u"  Плотность населения: %f чел./кв.км";

constexpr std::u16string_view BeforeNumber(std::u16string_view line) {
  return line.substr(0, line.find(kFixedPlaceholder));
}
constexpr std::u16string_view AfterNumber(std::u16string_view line) {
  return line.substr(line.find(kFixedPlaceholder) + kFixedPlaceholder.size());
}

// People per square kilometre; empty when it cannot be computed.
std::optional<double> Density(const TCity& city) {
  // In 64 bits the number of people is exact for every population.
  const std::int64_t people = std::int64_t{city.Population} * 1000;
  return PerSquareKilometre(static_cast<double>(people), city.Square);
}

}  // namespace

// The plain way: every item through the writer's own writes, a write for
// every line.
class CityWriter::ItemByItem {
 public:
  ItemByItem(TextWriter& writer, char16_t decimal_separator)
      : writer_(writer), decimal_separator_(decimal_separator) {}

  void Put(const Text& text) { writer_.Add(text.prepared); }
  void Put(std::int64_t number) { writer_.Add(number); }
  void PutFixed(double value) { writer_.Add(FixedNumberText(value, decimal_separator_)); }
  void PutName(const CityName& name) { writer_.Add(AnsiText{name.View()}); }
  void EndLine() { writer_.WriteLine(); }
  void EndWrite() {}

 private:
  TextWriter& writer_;
  char16_t decimal_separator_;
};

// The quick way: the lines of a write built whole in the output's bytes,
// right where the writer collects them. Texts copy the pieces of their room
// that they fill, a name's characters their whole seven bytes each, integers
// and real numbers the room of their longest text; each write asks its
// cursor for that room first.
class CityWriter::BuiltWhole {
 public:
  explicit BuiltWhole(CityWriter& city_writer)
      : city_writer_(city_writer), cursor_(city_writer.writer_.StartDirectLines()) {}

  // Taken only where every text fits its room. A text's pieces are as many
  // every time it is written, so each test below goes the same way at each
  // place of the layout; a line end copies 16 bytes, not the whole room.
  void Put(const Text& text) {
    char* const at = cursor_.Room(Text::kRoom);
    constexpr std::size_t kPiece = Text::kPiece;
    std::memcpy(at, text.room.data(), kPiece);
    if (text.pieces > 1) std::memcpy(at + kPiece, text.room.data() + kPiece, kPiece);
    if (text.pieces > 2) std::memcpy(at + 2 * kPiece, text.room.data() + 2 * kPiece, kPiece);
    if (text.pieces > 3) std::memcpy(at + 3 * kPiece, text.room.data() + 3 * kPiece, kPiece);
    cursor_.Advance(text.prepared.bytes.size());
  }
  void Put(std::int64_t number) {
    char* at = cursor_.Room(kIntegerRoom);
    cursor_.AdvanceTo(std::to_chars(at, at + kIntegerRoom, number).ptr);
  }
  void PutFixed(double value) {
    const std::string& separator = city_writer_.separator_;
    if (char* end = WriteQuickFixedNumber(cursor_.Room(kQuickFixedNumberRoom + separator.size()),
                                          value, separator)) {
      return cursor_.AdvanceTo(end);
    }
    const char16_t decimal_separator = city_writer_.decimal_separator_;
    cursor_.Append(city_writer_.writer_.Prepare(FixedNumberText(value, decimal_separator)).bytes);
  }
  void PutName(const CityName& name) {
    const AnsiToOutputTable* ansi_bytes = city_writer_.direct_->ansi_bytes;
    if (ansi_bytes == nullptr) {
      std::memcpy(cursor_.Room(name.chars.size()), name.chars.data(), name.chars.size());
      return cursor_.Advance(name.length);
    }
    char* at = cursor_.Room(name.length * sizeof(OutputCharacter{}.bytes));
    for (const char c : name.View()) {
      const OutputCharacter& character = (*ansi_bytes)[static_cast<unsigned char>(c)];
      std::memcpy(at, character.bytes.data(), character.bytes.size());
      at += character.size;
    }
    cursor_.AdvanceTo(at);
  }
  void EndLine() { Put(city_writer_.TextAt(kLineEnd)); }
  void EndWrite() { city_writer_.writer_.EndDirectLines(cursor_); }

 private:
  static constexpr std::size_t kIntegerRoom = 24;

  CityWriter& city_writer_;
  ByteBuilder::Cursor cursor_;
};

CityWriter::Text::Text(PreparedText text)
    : prepared(std::move(text)),
      fits_room(prepared.bytes.size() <= kRoom),
      pieces(std::max<std::size_t>(1, (prepared.bytes.size() + kPiece - 1) / kPiece)) {
  if (fits_room) std::ranges::copy(prepared.bytes, room.begin());
}

CityWriter::CityWriter(TextWriter& writer, char16_t decimal_separator, Way way)
    : writer_(writer), decimal_separator_(decimal_separator), texts_(PrepareTexts(writer)) {
  if (way == Way::kQuickest) PrepareQuickWay();
}

CityWriter::Texts CityWriter::PrepareTexts(const TextWriter& writer) {
  static constexpr auto kSources = [] {
    std::array<std::u16string_view, kTextCount> sources;
    sources[kPhoneCode] = u"  Тел.код: ";
    sources[kYear] = u"  Основан в: ";
    sources[kYearUnit] = u"г.";
    sources[kPopulation] = u"  Население: ";
    sources[kPopulationUnit] = u" тыс.чел.";
    sources[kSquare] = BeforeNumber(kSquareLine);
    sources[kSquareUnit] = AfterNumber(kSquareLine);
    sources[kDensity] = BeforeNumber(kDensityLine);
    sources[kDensityUnit] = AfterNumber(kDensityLine);
    sources[kAfterNumber] = u". ";
    sources[kLineEnd] = u"\r\n";
    return sources;
  }();
  static_assert(
      std::ranges::none_of(kSources, [](std::u16string_view text) { return text.empty(); }),
      "every text of the layout has its words");
  const auto prepare = [&]<std::size_t... kName>(std::index_sequence<kName...>) {
    return Texts{Text(writer.Prepare(kSources[kName]))...};
  };
  return prepare(std::make_index_sequence<kTextCount>{});
}

// The quick way where the writer allows it and every text fits its room.
void CityWriter::PrepareQuickWay() {
  if (!std::ranges::all_of(texts_, &Text::fits_room)) return;
  direct_ = writer_.WritesDirectLines();
  if (direct_) separator_ = writer_.Prepare(std::u16string_view(&decimal_separator_, 1)).bytes;
}

// ---- the layout of a city's lines, the one both ways write ----

template <typename Lines>
void CityWriter::LayOutFacts(Lines& lines, const TCity& city) const {
  lines.PutName(city.Name);
  lines.EndLine();
  lines.Put(TextAt(kPhoneCode));
  lines.Put(std::int64_t{city.PhoneCode});
  lines.EndLine();
  lines.Put(TextAt(kYear));
  lines.Put(std::int64_t{city.Year});
  lines.Put(TextAt(kYearUnit));
  lines.EndLine();
  lines.Put(TextAt(kPopulation));
  lines.Put(std::int64_t{city.Population});
  lines.Put(TextAt(kPopulationUnit));
  lines.EndLine();
  LayOutFixedLine(lines, kSquare, city.Square, kSquareUnit);
}

template <typename Lines>
void CityWriter::LayOutBlock(Lines& lines, const TCity& city) const {
  LayOutFacts(lines, city);
  if (const std::optional<double> density = Density(city)) {
    LayOutFixedLine(lines, kDensity, *density, kDensityUnit);
  }
  lines.EndLine();
}

// What FormatFixed makes of its template, without making it.
template <typename Lines>
void CityWriter::LayOutFixedLine(Lines& lines, TextName before, double value,
                                 TextName after) const {
  lines.Put(TextAt(before));
  lines.PutFixed(value);
  lines.Put(TextAt(after));
  lines.EndLine();
}

// Flattened: the whole layout is inlined here, so that the quick way's cursor
// stays in registers; a layout called apart would take the lines by
// reference, and the cursor would be read again after every copy. The layout
// comes by reference: the commands call from other files, and a copy made
// for each city, written in pieces and read back whole, cost print 2%.
template <typename LayOut>
[[gnu::flatten]] void CityWriter::Write(const LayOut& lay_out) {
  if (direct_) {
    BuiltWhole lines(*this);
    lay_out(lines);
    lines.EndWrite();
  } else {
    ItemByItem lines(writer_, decimal_separator_);
    lay_out(lines);
    lines.EndWrite();
  }
}

void CityWriter::WriteFacts(const TCity& city) {
  Write([&](auto& lines) { LayOutFacts(lines, city); });
}

void CityWriter::WriteBlock(const TCity& city) {
  Write([&](auto& lines) { LayOutBlock(lines, city); });
}

void CityWriter::WriteNumberedBlock(std::int64_t number, const TCity& city) {
  Write([&](auto& lines) {
    lines.Put(number);
    lines.Put(TextAt(kAfterNumber));
    LayOutBlock(lines, city);
  });
}

}  // namespace tarvila

// The commands that show cities: "print"/"show" lists them all, "find" those
// whose name contains a text in any letter case.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cities/city.h"
#include "console/dialogue.h"
#include "console/text_writer.h"
#include "platform/encoding.h"

namespace tarvila {

// Writes cities through one writer, real numbers with one decimal
// separator. The fixed texts of a city's lines are converted to the output's
// encoding once, when the writer is made: converting them for every city
// took most of the time of a long listing.
class CityWriter {
 public:
  // Where the writer allows it, a city's lines are built whole in the
  // output's bytes and handed over at once; item by item through the
  // writer's writes is the plain way, which the tests hold the quick one to.
  // Both follow the one layout of the block.
  enum class Way { kQuickest, kItemByItem };

  CityWriter(TextWriter& writer, char16_t decimal_separator, Way way = Way::kQuickest);

  // The five lines that describe the city: its name, phone code, year,
  // population and area.
  void WriteFacts(const TCity& city);
  // The city's block of lines: the facts, the density line only when it can
  // be computed, and an empty line.
  void WriteBlock(const TCity& city);
  // The block after the city's number in the list: "<number>. <name>", ...
  void WriteNumberedBlock(std::int64_t number, const TCity& city);

 private:
  // A text prepared for the output, kept twice: as the writer writes it,
  // and in room of a fixed size for the quick way, which copies the pieces
  // of the room that the text fills and moves on by the text's size.
  struct Text {
    explicit Text(PreparedText text);
    static constexpr std::size_t kPiece = 16;
    static constexpr std::size_t kRoom = 4 * kPiece;
    PreparedText prepared;
    std::array<char, kRoom> room{};
    bool fits_room;
    std::size_t pieces;  // of kPiece bytes, at least one
  };
  // A template of FormatFixed, prepared on both sides of its placeholder.
  struct FixedLine {
    Text before;
    Text after;
  };
  // The two ways of writing the lines that the layout lays out.
  class ItemByItem;
  class BuiltWhole;

  FixedLine PrepareFixedLine(std::u16string_view message_template) const;
  void PrepareQuickWay();
  template <typename Lines>
  void LayOutFacts(Lines& lines, const TCity& city) const;
  template <typename Lines>
  void LayOutBlock(Lines& lines, const TCity& city) const;
  template <typename Lines>
  void LayOutFixedLine(Lines& lines, const FixedLine& line, double value) const;
  // Runs `lay_out` on the lines of the writer's way, and ends the write.
  template <typename LayOut>
  void Write(LayOut lay_out);

  TextWriter& writer_;
  char16_t decimal_separator_;
  Text phone_code_;
  Text year_;
  Text year_unit_;
  Text population_;
  Text population_unit_;
  FixedLine square_;
  FixedLine density_;
  Text after_number_;
  Text line_end_;
  // The quick way's; empty when the lines go item by item.
  std::optional<TextWriter::DirectLines> direct_;
  std::string separator_;  // the decimal separator in the output's bytes
};

// Whether a city's name holds a text in any letter case: both in upper case,
// one holds the other.
class NameSearch {
 public:
  // Where 8-bit text is one character per byte, names are compared byte by
  // byte as numbers of their upper-case characters; decoding each name and
  // finding the text in its upper case is the plain way, which serves the
  // other encodings and which the tests hold the quick one to.
  enum class Way { kQuickest, kPlain };

  // `upper_search` is the text, already in upper case; not empty. Names are
  // in the encoding of `ansi`.
  NameSearch(const platform::TextCodec& ansi, std::u16string_view upper_search,
             Way way = Way::kQuickest);

  // `name` holds at most kNameCapacity bytes.
  bool Finds(std::string_view name) const;

 private:
  void PrepareCaseClasses(const std::array<char16_t, 256>& byte_characters);

  const platform::TextCodec& ansi_;
  std::u16string search_;
  // The quick way's: each byte's number among the distinct upper-case units,
  // and the search text in those numbers.
  std::optional<std::array<char, 256>> case_classes_;
  std::string search_classes_;
  bool found_nowhere_ = false;
};

// Writes one city's block of lines; see CityWriter::WriteBlock.
void ShowCity(Dialogue& dialogue, const TCity& city, char16_t decimal_separator);
void ShowCities(Dialogue& dialogue, const Cities& cities, char16_t decimal_separator);
void FindCities(Dialogue& dialogue, const Cities& cities, char16_t decimal_separator);

}  // namespace tarvila

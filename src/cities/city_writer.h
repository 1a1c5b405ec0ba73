// The block of lines that shows a city, shared by the listings on the console
// and the text export. It is laid out once and written one of two ways: item
// by item through the writer, or built whole in the output's bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "cities/city.h"
#include "console/text_writer.h"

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
  // The fixed texts of the layout, by the place it writes them at. Every
  // text the layout writes is one of these, so the quick way, which needs
  // each to fit its room, checks exactly the texts it will copy.
  enum TextName : std::size_t {
    kPhoneCode,
    kYear,
    kYearUnit,
    kPopulation,
    kPopulationUnit,
    // A line of a real number: its text before the number, and after it.
    kSquare,
    kSquareUnit,
    kDensity,
    kDensityUnit,
    kAfterNumber,  // between a city's number in the list and its name
    kLineEnd,
    kTextCount
  };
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
  using Texts = std::array<Text, kTextCount>;
  // The two ways of writing the lines that the layout lays out.
  class ItemByItem;
  class BuiltWhole;

  static Texts PrepareTexts(const TextWriter& writer);
  void PrepareQuickWay();
  const Text& TextAt(TextName name) const { return texts_[name]; }
  template <typename Lines>
  void LayOutFacts(Lines& lines, const TCity& city) const;
  template <typename Lines>
  void LayOutBlock(Lines& lines, const TCity& city) const;
  template <typename Lines>
  void LayOutFixedLine(Lines& lines, TextName before, double value, TextName after) const;
  // Runs `lay_out` on the lines of the writer's way, and ends the write.
  template <typename LayOut>
  void Write(const LayOut& lay_out);

  TextWriter& writer_;
  char16_t decimal_separator_;
  Texts texts_;
  // The quick way's; empty when the lines go item by item.
  std::optional<TextWriter::DirectLines> direct_;
  std::string separator_;  // the decimal separator in the output's bytes
};

}  // namespace tarvila

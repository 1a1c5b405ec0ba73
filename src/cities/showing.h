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

namespace tarvila {

// Writes cities through one dialogue, real numbers with one decimal
// separator. The fixed texts of a city's lines are converted to the output's
// encoding once, when the writer is made: converting them for every city
// took most of the time of a long listing.
class CityWriter {
 public:
  // Where the dialogue allows it, a city's lines are built whole in the
  // output's bytes and handed over at once; item by item through the
  // dialogue's writes is the plain way, which the tests hold the quick one to.
  enum class Way { kQuickest, kItemByItem };

  CityWriter(Dialogue& dialogue, char16_t decimal_separator, Way way = Way::kQuickest);

  // The five lines that describe the city: its name, phone code, year,
  // population and area.
  void WriteFacts(const TCity& city);
  // The city's block of lines: the facts, the density line only when it can
  // be computed, and an empty line.
  void WriteBlock(const TCity& city);
  // The block after the city's number in the list: "<number>. <name>", ...
  void WriteNumberedBlock(std::int64_t number, const TCity& city);

 private:
  // A text prepared for the output, kept twice: as the dialogue writes it,
  // and in room of a fixed size for the quick way, which copies the whole
  // room and moves on by the text's size. A copy of fixed size is a few
  // moves where one of the text's size is a call.
  struct Text {
    explicit Text(PreparedText text);
    static constexpr std::size_t kRoom = 64;
    PreparedText prepared;
    std::array<char, kRoom> room{};
    bool fits_room;
  };
  // A template of FormatFixed, prepared on both sides of its placeholder.
  struct FixedLine {
    Text before;
    Text after;
  };
  class LinesInPlace;

  FixedLine PrepareFixedLine(std::u16string_view message_template) const;
  void WriteFixedLine(const FixedLine& line, double value);
  // The quick way, when the dialogue allows it and every text fits its room.
  void PrepareQuickWay();
  void BuildFacts(LinesInPlace& lines, const TCity& city) const;
  void BuildBlock(LinesInPlace& lines, const TCity& city) const;
  void BuildFixedLine(LinesInPlace& lines, const FixedLine& line, double value) const;
  // Runs `build` on the room for one block and writes what it built.
  template <typename Build>
  void WriteBuilt(Build build);

  Dialogue& dialogue_;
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
  std::optional<Dialogue::DirectLines> direct_;
  std::string separator_;    // the decimal separator in the output's bytes
  std::vector<char> block_;  // room for the longest block
};

// Whether a city's name holds a text in any letter case: both in upper case,
// one holds the other.
class NameSearch {
 public:
  // Where 8-bit text is one character per byte, names are compared byte by
  // byte through a table; unit by unit in upper case is the plain way, which
  // the tests hold the quick one to.
  enum class Way { kQuickest, kByUnits };

  // `upper_search` is the text, already in upper case; not empty.
  NameSearch(const Dialogue& dialogue, std::u16string_view upper_search, Way way = Way::kQuickest);

  // `name` holds at most kNameCapacity bytes.
  bool Finds(std::string_view name) const;

 private:
  void PrepareCaseClasses();
  std::u16string UpperCase(std::string_view name) const;

  const Dialogue& dialogue_;
  std::u16string search_;
  // Each byte's character in upper case, where every byte is a character.
  std::optional<std::array<char16_t, 256>> upper_units_;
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

// People per square kilometre; empty when it cannot be computed.
std::optional<double> Density(const TCity& city);

}  // namespace tarvila

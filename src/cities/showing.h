// The commands that show cities: "print"/"show" lists them all, "find" those
// whose name contains a text in any letter case.
#pragma once

#include <optional>
#include <string_view>

#include "cities/city.h"
#include "console/dialogue.h"

namespace tarvila {

// Writes cities through one dialogue, real numbers with one decimal
// separator. The fixed texts of a city's lines are converted to the output's
// encoding once, when the writer is made: converting them for every city
// took most of the time of a long listing.
class CityWriter {
 public:
  CityWriter(Dialogue& dialogue, char16_t decimal_separator);

  // The five lines that describe the city: its name, phone code, year,
  // population and area.
  void WriteFacts(const TCity& city);
  // The city's block of lines: the facts, the density line only when it can
  // be computed, and an empty line.
  void WriteBlock(const TCity& city);

 private:
  // A template of FormatFixed, prepared on both sides of its placeholder.
  struct FixedLine {
    PreparedText before;
    PreparedText after;
  };
  FixedLine PrepareFixedLine(std::u16string_view message_template) const;
  void WriteFixedLine(const FixedLine& line, double value);

  Dialogue& dialogue_;
  char16_t decimal_separator_;
  PreparedText phone_code_;
  PreparedText year_;
  PreparedText year_unit_;
  PreparedText population_;
  PreparedText population_unit_;
  FixedLine square_;
  FixedLine density_;
};

// Writes one city's block of lines; see CityWriter::WriteBlock.
void ShowCity(Dialogue& dialogue, const TCity& city, char16_t decimal_separator);
void ShowCities(Dialogue& dialogue, const Cities& cities, char16_t decimal_separator);
void FindCities(Dialogue& dialogue, const Cities& cities, char16_t decimal_separator);

// People per square kilometre; empty when it cannot be computed.
std::optional<double> Density(const TCity& city);

}  // namespace tarvila

// The commands that show cities: "print"/"show" lists them all, "find" those
// whose name contains a text in any letter case.
#pragma once

#include <optional>

#include "cities/city.h"
#include "console/dialogue.h"

namespace tarvila {

// Writes the five lines that describe the city: its name, phone code, year,
// population and area.
void WriteCityFacts(Dialogue& dialogue, const TCity& city, char16_t decimal_separator);
// Writes the city's block of lines; the density line only when it can be
// computed. Real numbers are written with `decimal_separator`.
void ShowCity(Dialogue& dialogue, const TCity& city, char16_t decimal_separator);
void ShowCities(Dialogue& dialogue, const Cities& cities, char16_t decimal_separator);
void FindCities(Dialogue& dialogue, const Cities& cities, char16_t decimal_separator);

// People per square kilometre; empty when it cannot be computed.
std::optional<double> Density(const TCity& city);

}  // namespace tarvila

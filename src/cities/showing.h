// The commands that show cities: "print"/"show" lists them all, "find" those
// whose name contains a text in any letter case.
#pragma once

#include "cities/city.h"
#include "console/dialogue.h"

namespace tarvila {

// Writes one city's block of lines; see CityWriter::WriteBlock.
void ShowCity(Dialogue& dialogue, const TCity& city, char16_t decimal_separator);
void ShowCities(Dialogue& dialogue, const Cities& cities, char16_t decimal_separator);
void FindCities(Dialogue& dialogue, const Cities& cities, char16_t decimal_separator);

}  // namespace tarvila

// The "sort" command: reorders the list by one of six criteria.
#pragma once

#include <cstdint>
#include <optional>

#include "cities/city.h"
#include "console/dialogue.h"

namespace tarvila {

// The sort criteria, numbered as the user chooses them.
enum class SortField : std::int32_t {
  kName = 0,        // the name's bytes, compared unsigned
  kPhoneCode = 1,   // unsigned
  kYear = 2,        // signed
  kPopulation = 3,  // signed
  kSquare = 4,      // as doubles; an area that is not a number has no key
  kDensity = 5,     // population / area; no key when the division fails
};

// Asks for the criterion and the direction, then sorts.
void SortCities(Dialogue& dialogue, Cities& cities);

// Puts the list in the order that exchanging neighbours leaves it in: an
// ascending sort is stable, a descending one passes equal keys over one
// another, and a city without a key keeps its place (see exchange_order.h).
void DoSortCities(Cities& cities, SortField field, bool descending);

// The density key, people per square kilometre without the factor 1000; empty
// when the area is 0 or not a number, or the quotient is out of range.
std::optional<double> DensityKey(const TCity& city);

}  // namespace tarvila

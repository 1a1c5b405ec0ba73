// The exchange sort exactly as the "sort" command is defined: n(n - 1)/2
// neighbour tests, no early exit. Far too slow for real lists; the tests
// hold the fast sort to its result.
#pragma once

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>

#include "cities/city.h"
#include "cities/sorting.h"

namespace tarvila::test {

// Whether the first city's key is greater; empty when a key cannot be
// computed, and then the pair is never exchanged.
inline std::optional<bool> KeyGreater(const TCity& a, const TCity& b, SortField field) {
  switch (field) {
    case SortField::kName: {
      // Byte by byte as unsigned codes; a name that begins another is smaller.
      const std::string_view x = a.Name.View();
      const std::string_view y = b.Name.View();
      return std::lexicographical_compare(
          y.begin(), y.end(), x.begin(), x.end(), [](char p, char q) {
            return static_cast<unsigned char>(p) < static_cast<unsigned char>(q);
          });
    }
    case SortField::kPhoneCode:
      return a.PhoneCode > b.PhoneCode;
    case SortField::kYear:
      return a.Year > b.Year;
    case SortField::kPopulation:
      return a.Population > b.Population;
    case SortField::kSquare:
      if (std::isnan(a.Square) || std::isnan(b.Square)) return std::nullopt;
      return a.Square > b.Square;
    case SortField::kDensity: {
      const auto da = DensityKey(a);
      const auto db = DensityKey(b);
      if (!da || !db) return std::nullopt;
      return *da > *db;
    }
  }
  return std::nullopt;
}

inline void LiteralExchangeSort(Cities& cities, SortField field, bool descending) {
  for (std::int32_t bound = cities.Count() - 1; bound >= 1; --bound) {
    for (std::int32_t j = 0; j < bound; ++j) {
      const std::optional<bool> greater = KeyGreater(cities.At(j), cities.At(j + 1), field);
      if (greater && *greater != descending) cities.Exchange(j, j + 1);
    }
  }
}

}  // namespace tarvila::test

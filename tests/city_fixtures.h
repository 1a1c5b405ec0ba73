// Cities for tests, written in one line each.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "cities/city.h"

namespace tarvila::test {

// `name` is given as the bytes the list holds (the 8-bit encoding).
inline TCity City(std::string_view name, std::uint16_t phone_code = 0, std::int32_t year = 0,
                  std::int32_t population = 0, double square = 0) {
  return TCity{.Name = CityName::From(name),
               .PhoneCode = phone_code,
               .Year = year,
               .Population = population,
               .Square = square};
}

inline Cities ListOf(const std::vector<TCity>& cities) {
  Cities list;
  for (const TCity& city : cities) list.Append(city);
  return list;
}

inline std::vector<TCity> Contents(const Cities& cities) {
  return {cities.All().begin(), cities.All().end()};
}

}  // namespace tarvila::test

#include "cities/sorting.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <span>
#include <string_view>

#include "cities/exchange_order.h"
#include "cities/key_sort.h"
#include "cities/name_ranking.h"
#include "console/numbers.h"

namespace tarvila {

namespace {

// Key codes: comparing the codes as unsigned numbers compares the keys.

std::uint64_t SignedCode(std::int32_t value) {
  return static_cast<std::uint32_t>(value) ^ 0x8000'0000u;
}

// For every double but NaN; 0 and -0 get the same code.
std::uint64_t DoubleCode(double value) {
  if (value == 0) value = 0;
  const auto bits = std::bit_cast<std::uint64_t>(value);
  constexpr std::uint64_t kSign = std::uint64_t{1} << 63;
  return (bits & kSign) != 0 ? ~bits : bits | kSign;
}

// The key of every criterion but the name, which is ranked over the whole list.
std::optional<std::uint64_t> NumberKey(const TCity& city, SortField field) {
  switch (field) {
    case SortField::kPhoneCode:
      return city.PhoneCode;
    case SortField::kYear:
      return SignedCode(city.Year);
    case SortField::kPopulation:
      return SignedCode(city.Population);
    case SortField::kSquare:
      if (std::isnan(city.Square)) return std::nullopt;
      return DoubleCode(city.Square);
    case SortField::kDensity:
      if (const std::optional<double> density = DensityKey(city)) return DoubleCode(*density);
      return std::nullopt;
    case SortField::kName:
      break;
  }
  return std::nullopt;
}

// The cities that have a key, with their keys, in order of position: the
// entries that the sort then orders in place.
platform::LargeVector<KeyedPosition> KeyedCities(std::span<const TCity> cities, SortField field) {
  platform::LargeVector<KeyedPosition> keyed;
  keyed.reserve(cities.size());
  for (std::size_t i = 0; i < cities.size(); ++i) {
    if (const std::optional<std::uint64_t> key = NumberKey(cities[i], field)) {
      keyed.push_back({*key, static_cast<std::int32_t>(i)});
    }
  }
  return keyed;
}

// The keys are let go before the cities move.
platform::LargeVector<std::int32_t> SortOrder(std::span<const TCity> cities, SortField field,
                                              bool descending) {
  // Every name has a key, and the ranking leaves the names in order already.
  if (field == SortField::kName) {
    return ExchangeSortOrderOfSorted(RankedNames(cities), descending);
  }
  return ExchangeSortOrder(KeyedCities(cities, field), static_cast<std::int32_t>(cities.size()),
                           descending);
}

// A title, then one line per choice; the choices are numbered from 0.
constexpr std::array<std::u16string_view, 7> kFieldMenu = {
    u"Выберите признак сортировки:", u"  0 - наименование",          u"  1 - телефонный код города",
    u"  2 - год основания",          u"  3 - численность населения", u"  4 - площадь",
    u"  5 - плотность населения",
};
constexpr std::array<std::u16string_view, 3> kDirectionMenu = {
    u"Выберите направление сортировки:",
    u"  0 - по возрастанию",
    u"  1 - по убыванию",
};

// Writes the menu once, then reads answers until one names a choice. Empty,
// after the input error line, when an answer is not a number at all.
std::optional<std::int32_t> AskChoice(Dialogue& dialogue,
                                      std::span<const std::u16string_view> menu) {
  dialogue.WriteTextLines(menu);
  const auto highest = static_cast<std::int32_t>(menu.size()) - 2;
  for (;;) {
    const std::optional<std::int32_t> answer = ReadIntegerAnswer(dialogue);
    if (!answer) {
      dialogue.WriteTextLine(u"Ошибка ввода данных!");
      return std::nullopt;
    }
    if (*answer >= 0 && *answer <= highest) return answer;
    dialogue.WriteTextLine(u"Неверный признак!");
  }
}

}  // namespace

std::optional<double> DensityKey(const TCity& city) {
  return PerSquareKilometre(city.Population, city.Square);
}

void DoSortCities(Cities& cities, SortField field, bool descending) {
  if (cities.Count() < 2) return;
  cities.Reorder(SortOrder(cities.All(), field, descending));
}

void SortCities(Dialogue& dialogue, Cities& cities) {
  const std::optional<std::int32_t> field = AskChoice(dialogue, kFieldMenu);
  if (!field) return;
  const std::optional<std::int32_t> direction = AskChoice(dialogue, kDirectionMenu);
  if (!direction) return;
  DoSortCities(cities, static_cast<SortField>(*field), *direction == 1);
}

}  // namespace tarvila

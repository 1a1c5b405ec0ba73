#include "cities/sorting.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <span>
#include <string_view>
#include <vector>

#include "cities/exchange_order.h"
#include "cities/key_sort.h"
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

// Names are coded by their rank among the list's distinct names. Most names
// are told apart by their first eight bytes, so the ranking sorts those as
// one number and compares whole names only within a run of equal heads.
constexpr std::size_t kHeadBytes = sizeof(std::uint64_t);

// The first eight bytes, big-endian, padded with zeros.
std::uint64_t NameHead(std::string_view name) {
  std::uint64_t head = 0;
  for (std::size_t i = 0; i < kHeadBytes; ++i) {
    head <<= 8;
    if (i < name.size()) head |= static_cast<unsigned char>(name[i]);
  }
  return head;
}

platform::LargeVector<std::uint64_t> NameRanks(std::span<const TCity> cities) {
  platform::LargeVector<KeyedPosition> entries(cities.size());
  for (std::size_t i = 0; i < cities.size(); ++i) {
    entries[i] = {NameHead(cities[i].Name.View()), static_cast<std::int32_t>(i)};
  }
  platform::LargeVector<KeyedPosition> scratch;
  SortByKey(entries, scratch);

  // Bytes compare unsigned; a name that begins another is the smaller.
  const auto name_of = [&](const KeyedPosition& entry) {
    return cities[entry.position].Name.View();
  };
  const auto by_name = [&](const KeyedPosition& a, const KeyedPosition& b) {
    return name_of(a) < name_of(b);
  };
  for (auto run = entries.begin(); run != entries.end();) {
    const auto run_end = std::find_if(
        run, entries.end(), [&](const KeyedPosition& entry) { return entry.key != run->key; });
    if (run_end - run > 1) std::sort(run, run_end, by_name);
    run = run_end;
  }

  // Names with different heads differ; the names themselves, read from all
  // over the list, are compared only where the heads agree.
  const auto same_name = [&](const KeyedPosition& a, const KeyedPosition& b) {
    return a.key == b.key && name_of(a) == name_of(b);
  };
  platform::LargeVector<std::uint64_t> ranks(cities.size());
  std::uint64_t rank = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i > 0 && !same_name(entries[i - 1], entries[i])) ++rank;
    ranks[entries[i].position] = rank;
  }
  return ranks;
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

platform::LargeVector<std::optional<std::uint64_t>> SortKeys(std::span<const TCity> cities,
                                                            SortField field) {
  platform::LargeVector<std::optional<std::uint64_t>> keys(cities.size());
  if (field == SortField::kName) {
    const platform::LargeVector<std::uint64_t> ranks = NameRanks(cities);
    std::copy(ranks.begin(), ranks.end(), keys.begin());
  } else {
    for (std::size_t i = 0; i < cities.size(); ++i) keys[i] = NumberKey(cities[i], field);
  }
  return keys;
}

// The keys are let go before the cities move.
platform::LargeVector<std::int32_t> SortOrder(std::span<const TCity> cities, SortField field,
                                              bool descending) {
  return ExchangeSortOrder(SortKeys(cities, field), descending);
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
  for (const std::u16string_view line : menu) dialogue.WriteTextLine(line);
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

#include "cities/sorting.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <span>
#include <string_view>
#include <vector>

#include "cities/exchange_order.h"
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
// one number and looks at the whole names only when they agree.
struct NameEntry {
  std::uint64_t head;  // the first eight bytes, big-endian, padded with zeros
  std::int32_t position;
  std::uint8_t length;
};

constexpr std::size_t kHeadBytes = sizeof(std::uint64_t);

std::uint64_t NameHead(std::string_view name) {
  std::uint64_t head = 0;
  for (std::size_t i = 0; i < kHeadBytes; ++i) {
    head <<= 8;
    if (i < name.size()) head |= static_cast<unsigned char>(name[i]);
  }
  return head;
}

std::vector<std::uint64_t> NameRanks(std::span<const TCity> cities) {
  std::vector<NameEntry> entries;
  entries.reserve(cities.size());
  for (std::size_t i = 0; i < cities.size(); ++i) {
    const std::string_view name = cities[i].Name.View();
    entries.push_back(
        {NameHead(name), static_cast<std::int32_t>(i), static_cast<std::uint8_t>(name.size())});
  }
  // Equal heads of names no longer than the head differ only in trailing
  // zero bytes, so the shorter name is the smaller.
  const auto whole_names_needed = [](const NameEntry& a, const NameEntry& b) {
    return a.head == b.head && (a.length > kHeadBytes || b.length > kHeadBytes);
  };
  const auto name_of = [&](const NameEntry& entry) { return cities[entry.position].Name.View(); };
  std::sort(entries.begin(), entries.end(), [&](const NameEntry& a, const NameEntry& b) {
    if (whole_names_needed(a, b)) return name_of(a) < name_of(b);  // bytes compare unsigned
    return a.head != b.head ? a.head < b.head : a.length < b.length;
  });

  std::vector<std::uint64_t> ranks(cities.size());
  std::uint64_t rank = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i > 0) {
      const NameEntry& a = entries[i - 1];
      const NameEntry& b = entries[i];
      const bool same = whole_names_needed(a, b) ? name_of(a) == name_of(b)
                                                 : a.head == b.head && a.length == b.length;
      if (!same) ++rank;
    }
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

std::vector<std::optional<std::uint64_t>> SortKeys(std::span<const TCity> cities, SortField field) {
  std::vector<std::optional<std::uint64_t>> keys(cities.size());
  if (field == SortField::kName) {
    const std::vector<std::uint64_t> ranks = NameRanks(cities);
    std::copy(ranks.begin(), ranks.end(), keys.begin());
  } else {
    for (std::size_t i = 0; i < cities.size(); ++i) keys[i] = NumberKey(cities[i], field);
  }
  return keys;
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
  const auto keys = SortKeys(cities.All(), field);
  cities.Reorder(ExchangeSortOrder(keys, descending));
}

void SortCities(Dialogue& dialogue, Cities& cities) {
  const std::optional<std::int32_t> field = AskChoice(dialogue, kFieldMenu);
  if (!field) return;
  const std::optional<std::int32_t> direction = AskChoice(dialogue, kDirectionMenu);
  if (!direction) return;
  DoSortCities(cities, static_cast<SortField>(*field), *direction == 1);
}

}  // namespace tarvila

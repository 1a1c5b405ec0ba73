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

// Names are coded by their rank among the list's distinct names. The names
// are ranked by their bytes eight at a time, each eight read as one number
// and counted into order like the keys; only names that agree in those go
// on to the next eight. No two names are ever compared as a whole.
class NameRanking {
 public:
  explicit NameRanking(std::span<const TCity> cities) : cities_(cities) {}

  // Every city's rank and position, in order of rank and position.
  platform::LargeVector<KeyedPosition> Sorted() && {
    platform::LargeVector<KeyedPosition> entries(cities_.size());
    for (std::size_t i = 0; i < cities_.size(); ++i) {
      entries[i] = {Chunk(static_cast<std::int32_t>(i), 0), static_cast<std::int32_t>(i)};
    }
    // Each counting pass is stable, so equal names keep their positions' order.
    Rank(entries, 0);
    return entries;
  }

 private:
  static constexpr std::size_t kChunkBytes = sizeof(std::uint64_t);

  std::string_view Name(std::int32_t position) const { return cities_[position].Name.View(); }

  // The names of a run lie anywhere in the list; asking for the one some
  // entries ahead while this one is read keeps many reads under way at once.
  void FetchAhead(std::span<const KeyedPosition> entries, std::size_t at) const {
    constexpr std::size_t kAhead = 16;
    if (at + kAhead < entries.size()) __builtin_prefetch(&cities_[entries[at + kAhead].position]);
  }

  // The name's bytes from `depth` on, eight of them big-endian, padded with
  // zeros: comparing chunks compares the bytes unsigned.
  std::uint64_t Chunk(std::int32_t position, std::size_t depth) const {
    const std::string_view name = Name(position);
    std::uint64_t chunk = 0;
    for (std::size_t i = depth; i < depth + kChunkBytes; ++i) {
      chunk <<= 8;
      if (i < name.size()) chunk |= static_cast<unsigned char>(name[i]);
    }
    return chunk;
  }

  // Ranks entries whose names agree before `depth` and whose keys hold the
  // chunks at `depth`, after every name ranked so far.
  void Rank(std::span<KeyedPosition> entries, std::size_t depth) {
    SortByKey(entries, scratch_);
    for (auto run = entries.begin(); run != entries.end();) {
      const auto run_end = std::find_if(
          run, entries.end(), [&](const KeyedPosition& entry) { return entry.key != run->key; });
      RankAgreeing({run, run_end}, depth + kChunkBytes);
      run = run_end;
    }
  }

  // Ranks entries whose names agree in their bytes before `depth`, zeros past
  // a name's end counted as bytes.
  void RankAgreeing(std::span<KeyedPosition> entries, std::size_t depth) {
    if (entries.size() == 1) {
      entries.front().key = next_rank_++;
      return;
    }
    // Each name is read once here, from anywhere in the list.
    std::size_t longest = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      FetchAhead(entries, i);
      longest = std::max(longest, Name(entries[i].position).size());
      entries[i].key = Chunk(entries[i].position, depth);
    }
    if (longest <= depth) {
      RankByLength(entries);
    } else {
      Rank(entries, depth);
    }
  }

  // Names equal but for the zeros past their ends: the shorter is a
  // beginning of the longer, and the smaller.
  void RankByLength(std::span<KeyedPosition> entries) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
      FetchAhead(entries, i);
      entries[i].key = Name(entries[i].position).size();
    }
    SortByKey(entries, scratch_);
    std::uint64_t length = entries.front().key;
    for (KeyedPosition& entry : entries) {
      if (entry.key != length) {
        length = entry.key;
        ++next_rank_;
      }
      entry.key = next_rank_;
    }
    ++next_rank_;
  }

  std::span<const TCity> cities_;
  std::uint64_t next_rank_ = 0;
  platform::LargeVector<KeyedPosition> scratch_;
};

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

platform::LargeVector<std::optional<std::uint64_t>> NumberKeys(std::span<const TCity> cities,
                                                               SortField field) {
  platform::LargeVector<std::optional<std::uint64_t>> keys(cities.size());
  for (std::size_t i = 0; i < cities.size(); ++i) keys[i] = NumberKey(cities[i], field);
  return keys;
}

// The keys are let go before the cities move.
platform::LargeVector<std::int32_t> SortOrder(std::span<const TCity> cities, SortField field,
                                              bool descending) {
  // Every name has a key, and the ranking leaves the names in order already.
  if (field == SortField::kName) {
    return ExchangeSortOrderOfSorted(NameRanking(cities).Sorted(), descending);
  }
  return ExchangeSortOrder(NumberKeys(cities, field), descending);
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

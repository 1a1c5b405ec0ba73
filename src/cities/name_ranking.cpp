#include "cities/name_ranking.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tarvila {

namespace {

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

}  // namespace

platform::LargeVector<KeyedPosition> RankedNames(std::span<const TCity> cities) {
  return NameRanking(cities).Sorted();
}

}  // namespace tarvila

// Counts over positions that can be summed up to any position and searched,
// each in O(log n): the descending sort's bookkeeping (exchange_order.cpp).
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarvila {

// Sums over the slots 0 .. size - 1 that can be read as prefixes and searched:
// a Fenwick tree (binary indexed tree). Its entry i, counted from 1, holds the
// sum of the LowestSetBit(i) slots that end with slot i - 1, so a prefix is a
// sum of at most log2(size) + 1 entries and a change touches as many.
class PrefixCounts {
 public:
  // Every slot starts at `initial`.
  void Reset(std::int32_t size, std::int32_t initial) {
    tree_.assign(static_cast<std::size_t>(size) + 1, 0);
    for (std::size_t i = 1; i < tree_.size(); ++i) {
      tree_[i] = initial * static_cast<std::int32_t>(LowestSetBit(i));
    }
  }

  void Add(std::int32_t slot, std::int32_t delta) {
    for (std::size_t i = slot + 1; i < tree_.size(); i += LowestSetBit(i)) tree_[i] += delta;
  }

  // The sum over the slots before `slot`, which runs from 0 to size.
  std::int32_t SumBelow(std::int32_t slot) const {
    std::int32_t sum = 0;
    for (std::size_t i = slot; i > 0; i -= LowestSetBit(i)) sum += tree_[i];
    return sum;
  }

  // The first slot at which the running sum exceeds `count`, when no slot is
  // negative; size when the sum of all of them does not. Where every slot
  // holds 0 or 1, the slot of the (count + 1)-th one.
  std::int32_t FindNth(std::int32_t count) const {
    std::size_t at = 0;
    std::size_t step = std::bit_floor(tree_.size() - 1);
    for (; step > 0; step /= 2) {
      if (at + step < tree_.size() && tree_[at + step] <= count) {
        at += step;
        count -= tree_[at];
      }
    }
    return static_cast<std::int32_t>(at);
  }

 private:
  static std::size_t LowestSetBit(std::size_t i) { return i & -i; }

  std::vector<std::int32_t> tree_;
};

// Slots 0 .. size - 1, all free at first, from which the one with a given
// number of free slots before it is taken: a bit per slot, and a tree of the
// free slots in every 64. The tree is 64 times smaller than one over the
// slots, and for a group of a million members it stays in the cache.
class FreeSlots {
 public:
  // The slots of the last word past the size count as free too, but no
  // search reaches them: one asks only for a slot that exists.
  void Reset(std::int32_t size) {
    words_.assign((static_cast<std::size_t>(size) + kWordBits - 1) / kWordBits, ~std::uint64_t{0});
    free_in_word_.Reset(static_cast<std::int32_t>(words_.size()), kWordBits);
  }

  // Takes and returns the free slot with `before` free slots in front of it;
  // there must be more free slots than that.
  std::int32_t Take(std::int32_t before) {
    const std::int32_t word = free_in_word_.FindNth(before);
    const std::int32_t bit = NthSetBit(words_[word], before - free_in_word_.SumBelow(word));
    words_[word] &= ~(std::uint64_t{1} << bit);
    free_in_word_.Add(word, -1);
    return word * kWordBits + bit;
  }

 private:
  static constexpr std::int32_t kWordBits = 64;

  // The index of the set bit of `word` with `before` set bits below it; there
  // must be more set bits than that. The bytes' counts, added up the word in
  // one product, give the byte that holds it; a table, the bit in the byte.
  static std::int32_t NthSetBit(std::uint64_t word, std::int32_t before) {
    constexpr std::uint64_t kEachByte = 0x0101'0101'0101'0101u;
    std::uint64_t counts = word - ((word >> 1) & 0x5555'5555'5555'5555u);
    counts = (counts & 0x3333'3333'3333'3333u) + ((counts >> 2) & 0x3333'3333'3333'3333u);
    counts = (counts + (counts >> 4)) & 0x0F0F'0F0F'0F0F'0F0Fu;
    const std::uint64_t up_to = counts * kEachByte;  // byte i: the set bits in bytes 0 .. i
    // A byte's top bit is set where its count up to it is no more than `before`.
    const std::uint64_t not_above =
        ((static_cast<std::uint64_t>(before) * kEachByte | 0x8080'8080'8080'8080u) - up_to) &
        0x8080'8080'8080'8080u;
    const auto byte = static_cast<std::int32_t>(((not_above >> 7) * kEachByte) >> 56);
    const auto in_bytes_below =
        byte == 0 ? 0 : static_cast<std::int32_t>((up_to >> (8 * byte - 8)) & 0xFF);
    return 8 * byte + kNthInByte[(word >> (8 * byte)) & 0xFF][before - in_bytes_below];
  }

  // For every byte, the index of each of its set bits, lowest first.
  static constexpr auto kNthInByte = [] {
    std::array<std::array<std::uint8_t, 8>, 256> nth{};
    for (std::size_t byte = 0; byte < nth.size(); ++byte) {
      std::size_t found = 0;
      for (std::uint8_t bit = 0; bit < 8; ++bit) {
        if ((byte >> bit) & 1) nth[byte][found++] = bit;
      }
    }
    return nth;
  }();

  std::vector<std::uint64_t> words_;
  PrefixCounts free_in_word_;
};

// A set of positions that tells, as each one is added, how many of the set
// lie below it: a bit per position, and above the bits levels of counts.
// Each level's units (64 positions at the lowest, eight times as many at each
// level up) stand in nodes of eight, and a unit holds the number of positions
// in the units before it in its node. The count below a position is then one
// unit of each level and the bits below it in its word, and adding it adds
// one to the units after its own in its node at each level. The units are
// lanes of 16 bits, or 32 where a node's counts can pass 65535, packed in
// 64-bit words, so that one addition serves four or two lanes. That is a few
// words per level and no search, and for a million positions all of it stays
// in the processor's cache.
class PositionsTaken {
 public:
  // Empties the set, for positions from 0 to size.
  void Reset(std::int32_t size) {
    words_.assign(static_cast<std::size_t>(size) / kWordBits + 1, 0);
    narrow_.clear();
    wide_.clear();
    std::size_t units = words_.size();
    std::uint64_t unit_positions = kWordBits;
    do {
      const std::size_t nodes = (units + kFanout - 1) / kFanout;
      if ((kFanout - 1) * unit_positions <= CountLevel<16>::kLaneMax) {
        narrow_.emplace_back(nodes);
      } else {
        wide_.emplace_back(nodes);
      }
      units = nodes;
      unit_positions *= kFanout;
    } while (units > 1);
  }

  // Adds `position`, which must not be in the set yet, and returns how many
  // of the set lie below it. Counting and adding go over the same units.
  std::int32_t Take(std::int32_t position) {
    std::uint64_t& word = words_[position / kWordBits];
    const std::uint64_t bit = std::uint64_t{1} << (position % kWordBits);
    auto below = static_cast<std::int32_t>(std::popcount(word & (bit - 1)));
    word |= bit;
    std::size_t unit = static_cast<std::size_t>(position) / kWordBits;
    for (CountLevel<16>& level : narrow_) {
      below += level.At(unit);
      level.AddAfter(unit);
      unit /= kFanout;
    }
    for (CountLevel<32>& level : wide_) {
      below += level.At(unit);
      level.AddAfter(unit);
      unit /= kFanout;
    }
    return below;
  }

 private:
  static constexpr std::int32_t kWordBits = 64;
  static constexpr std::size_t kFanout = 8;

  // One level's units, as lanes of kLaneBits in 64-bit words.
  template <int kLaneBits>
  class CountLevel {
   public:
    static constexpr std::uint64_t kLaneMax = (std::uint64_t{1} << kLaneBits) - 1;

    explicit CountLevel(std::size_t nodes) : words_(nodes * kWordsPerNode, 0) {}

    void AddAfter(std::size_t unit) {
      std::uint64_t* node = &words_[unit / kFanout * kWordsPerNode];
      const std::array<std::uint64_t, kWordsPerNode>& ones = kOnesAfter[unit % kFanout];
      for (std::size_t word = 0; word < kWordsPerNode; ++word) node[word] += ones[word];
    }

    std::int32_t At(std::size_t unit) const {
      const std::uint64_t word = words_[unit / kLanesPerWord];
      return static_cast<std::int32_t>((word >> (unit % kLanesPerWord * kLaneBits)) & kLaneMax);
    }

   private:
    static constexpr std::size_t kLanesPerWord = 64 / kLaneBits;
    static constexpr std::size_t kWordsPerNode = kFanout / kLanesPerWord;
    // For each unit of a node, a one in every lane after it: what adding a
    // position in that unit adds to the node's words.
    static constexpr auto kOnesAfter = [] {
      std::array<std::array<std::uint64_t, kWordsPerNode>, kFanout> ones{};
      for (std::size_t unit = 0; unit < kFanout; ++unit) {
        for (std::size_t lane = unit + 1; lane < kFanout; ++lane) {
          ones[unit][lane / kLanesPerWord] |= std::uint64_t{1}
                                              << (lane % kLanesPerWord * kLaneBits);
        }
      }
      return ones;
    }();

    std::vector<std::uint64_t> words_;
  };

  std::vector<std::uint64_t> words_;
  std::vector<CountLevel<16>> narrow_;  // the lower levels, whose counts fit 16 bits
  std::vector<CountLevel<32>> wide_;    // the levels above them
};

}  // namespace tarvila

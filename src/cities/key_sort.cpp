#include "cities/key_sort.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace tarvila {

namespace {

constexpr int kDigitBits = 8;
constexpr std::size_t kDigitValues = std::size_t{1} << kDigitBits;
constexpr int kDigits = 64 / kDigitBits;

// Below this many entries the counting passes cost more than they save, and
// so does the buffer a library's stable sort takes on every call.
constexpr std::size_t kFewestToCount = 256;

unsigned Digit(std::uint64_t key, int digit) {
  return static_cast<unsigned>(key >> (digit * kDigitBits)) & (kDigitValues - 1);
}

using DigitCounts = std::array<std::array<std::size_t, kDigitValues>, kDigits>;

DigitCounts CountDigits(std::span<const KeyedPosition> entries) {
  DigitCounts counts{};
  for (const KeyedPosition& entry : entries) {
    for (int digit = 0; digit < kDigits; ++digit) ++counts[digit][Digit(entry.key, digit)];
  }
  return counts;
}

// One stable pass by one digit, from `from` into `to`.
void DistributeByDigit(std::span<const KeyedPosition> from, std::span<KeyedPosition> to, int digit,
                       const std::array<std::size_t, kDigitValues>& counts) {
  std::array<std::size_t, kDigitValues> next;
  std::size_t start = 0;
  for (std::size_t value = 0; value < kDigitValues; ++value) {
    next[value] = start;
    start += counts[value];
  }
  for (const KeyedPosition& entry : from) to[next[Digit(entry.key, digit)]++] = entry;
}

// Stable: an entry moves only past greater keys.
void InsertionSortByKey(std::span<KeyedPosition> entries) {
  for (auto next = entries.begin(); next != entries.end(); ++next) {
    const KeyedPosition entry = *next;
    auto hole = next;
    for (; hole != entries.begin() && (hole - 1)->key > entry.key; --hole) *hole = *(hole - 1);
    *hole = entry;
  }
}

}  // namespace

// Least significant digit first: each pass is stable, so after the last the
// entries are ordered by the whole key and equal keys keep their order. A
// digit that all keys share (the high bytes of a year's code, say) needs no
// pass; the counts of all digits are taken in one read of the entries.
void SortByKey(std::span<KeyedPosition> entries, platform::LargeVector<KeyedPosition>& scratch) {
  if (entries.size() < kFewestToCount) {
    InsertionSortByKey(entries);
    return;
  }
  const DigitCounts counts = CountDigits(entries);
  scratch.resize(entries.size());
  std::span<KeyedPosition> from = entries;
  std::span<KeyedPosition> to = scratch;
  for (int digit = 0; digit < kDigits; ++digit) {
    if (std::ranges::max(counts[digit]) == entries.size()) continue;  // shared by all
    DistributeByDigit(from, to, digit, counts[digit]);
    std::swap(from, to);
  }
  if (from.data() != entries.data()) std::ranges::copy(from, entries.begin());
}

}  // namespace tarvila

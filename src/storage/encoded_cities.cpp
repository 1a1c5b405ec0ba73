#include "storage/encoded_cities.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "console/errors.h"
#include "platform/memory.h"
#include "storage/database_file.h"

namespace tarvila {

namespace {

using city_record::kSize;

// A short list stays in a block of the heap; the largest blocks are a few
// large pages each, so that the last one's unused rest stays small beside
// a long list.
constexpr std::size_t kFirstBlockRecords = 1024;
constexpr std::size_t kLargestBlockRecords = 64 * 1024;

}  // namespace

EncodedCities::~EncodedCities() {
  for (const Block& block : blocks_)
    platform::FreeLargeBlock(block.records, block.capacity * kSize);
}

void EncodedCities::AddBlock() {
  const std::size_t capacity = blocks_.empty()
                                   ? kFirstBlockRecords
                                   : std::min(blocks_.back().capacity * 2, kLargestBlockRecords);
  AllocateOrRaise([&] { blocks_.reserve(blocks_.size() + 1); });
  const auto records = static_cast<unsigned char*>(
      AllocateOrRaise([&] { return platform::AllocateLargeBlock(capacity * kSize); }));
  blocks_.push_back({records, capacity});
  in_last_ = 0;
}

void EncodedCities::Append(const TCity& city) {
  if (count_ >= kMaxCount) throw EOutOfMemory();
  if (blocks_.empty() || in_last_ == blocks_.back().capacity) AddBlock();
  const CityRecord record = EncodeCity(city);
  std::memcpy(blocks_.back().records + in_last_ * kSize, record.data(), kSize);
  ++in_last_;
  ++count_;
}

std::vector<std::span<const unsigned char>> EncodedCities::Blocks() const {
  std::vector<std::span<const unsigned char>> spans;
  spans.reserve(blocks_.size());
  for (const Block& block : blocks_) {
    const std::size_t records = &block == &blocks_.back() ? in_last_ : block.capacity;
    spans.emplace_back(block.records, records * kSize);
  }
  return spans;
}

}  // namespace tarvila

// Implementation notes: why a descending sort leaves each group of equal
// keys as the queue in exchange_order.h says. (Ascending, equal keys are
// never exchanged, so the sort is stable.) Take one stretch, the group of
// key K in it, and a member with c cities of smaller keys in front of it.
//
// 1. A pass carries one city to the right: at each pair the left city goes
//    on when its key is not greater than the right one's; otherwise it stays
//    and the right one is carried on. So the carried city has the smallest
//    key so far, each city it goes over steps back one place, and no other
//    city goes over another.
// 2. While c > 0 the city carried to the member has a smaller key and goes
//    over it: c falls by one in every pass. At c = 0 only keys of K and
//    greater are in front of it. The queue is the members with c = 0, in
//    their order in the list; they all stand before the first city of a
//    smaller key, the others after it.
// 3. The queue's front is the first city with key K, so a pass carries it
//    over the rest of the queue up to the first city of a smaller key (or
//    to the pass's end): the front moves to the back. The smaller city then
//    carried goes over the members still waiting, and those whose c becomes
//    0 join behind the front that just moved, in their order: in pass p,
//    those whose c was p.
// 4. The stretch sees k full passes, then its own with bounds r, r - 1, ...,
//    each leaving the smallest key before its bound at the bound. After
//    k + P passes the P smaller keys are at the stretch's end, every member
//    has joined and the queue has turned k + P times. Each later pass carries
//    the queue's front to the bound, where it stays: the members leave front
//    first for the back of the group, which ends in the queue's order
//    reversed.
//
// Two cities a and b of one key, then a city without a key (n = 3, r = 1,
// so k = 1; P = 0). The queue starts as a, b. The full pass, bound 2,
// exchanges them and stops at the city without a key: the queue turns to
// b, a. The stretch's own pass, bound 1, exchanges them back: a, b, the
// queue reversed. Without the third city, k = 0: the queue never turns, and
// the one pass leaves b, a.
//
// Reading the queue off takes the c of every member, counted with
// PositionsTaken as the groups are taken from the greatest key down (the
// cities in front of a member less those taken before it), and one play of
// each group's queue instead of k + P turns: with every member's place in
// the queue kept (AppendGroupByPlaces below), or with the queue's array and
// a cursor (InsertMembers, QueuePlay).

#include "cities/exchange_order.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "cities/key_sort.h"
#include "cities/prefix_counts.h"

namespace tarvila {

namespace {

// Buffers reused from stretch to stretch and from group to group.
struct Workspace {
  platform::LargeVector<KeyedPosition> scratch;
  PositionsTaken taken;
  std::vector<std::int32_t> slots;   // per group member: where it stands in the queue's array
  std::vector<std::int32_t> array;   // the queue's array of one group
  std::vector<std::int32_t> joins;   // per group member: when it joins the queue
  std::vector<std::int16_t> places;  // per group member: its place in the queue
  FreeSlots free_slots;
};

// The queue of one group of equal keys, as described in the header, is kept
// as an array with a cursor at the queue's front: the queue is the array from
// the cursor on, then the array before it. Moving the front to the back
// advances the cursor; joining at the back inserts just before it. Between
// two joins the queue only turns, so a run of moves is one modular step.
struct QueuePlay {
  std::int64_t front;  // the cursor at the end
  bool all_at_end;     // every member was inserted at the array's end
};

// Records the index at which each member is inserted into the array. The
// cursor's steps between two joins are a remainder of the turns, which does
// not wait for the cursor; a cursor past the array's end is the same place as
// its start, as the queue goes round.
QueuePlay PlayQueue(std::span<const std::int32_t> joins, std::int64_t moves,
                    std::vector<std::int32_t>& inserted_at) {
  const auto size = static_cast<std::uint32_t>(joins.size());
  inserted_at.resize(size);
  inserted_at[0] = 0;
  std::uint32_t cursor = 1;
  bool all_at_end = true;
  for (std::uint32_t length = 1; length < size; ++length) {
    cursor += static_cast<std::uint32_t>(joins[length] - joins[length - 1]) % length;
    if (cursor > length) cursor -= length;
    inserted_at[length] = static_cast<std::int32_t>(cursor);
    all_at_end = all_at_end && cursor == length;
    ++cursor;
  }
  return {(cursor + (moves - joins[size - 1]) % size) % size, all_at_end};
}

// The array once every member is in: a member's final place is fixed by the
// insertions after its own, so they are undone last first, each taking the
// free slot its index names.
void PlaceMembers(std::span<const KeyedPosition> members, std::span<const std::int32_t> inserted_at,
                  bool all_at_end, FreeSlots& free_slots, std::vector<std::int32_t>& array) {
  const auto size = static_cast<std::int32_t>(members.size());
  array.resize(size);
  if (all_at_end) {
    for (std::int32_t i = 0; i < size; ++i) array[i] = members[i].position;
    return;
  }
  free_slots.Reset(size);
  for (std::int32_t i = size - 1; i >= 0; --i) {
    array[free_slots.Take(inserted_at[i])] = members[i].position;
  }
}

// How a group's queue is played, by its size. Up to the first bound every
// member's place in the queue is kept, and all of them move at each join:
// the work grows with the square of the size, but as short additions over an
// array in the cache, eight at a time. Up to the second, members go straight
// into the queue's array, each join moving the members after its slot by
// one; above it the array is filled from the slots recorded for each member,
// a search over a tree each.
constexpr std::size_t kMostToPlaceTogether = 256;
constexpr std::size_t kMostToInsert = 4096;
// The places are 16-bit numbers; a place plus a turn stays below twice the
// queue's length.
static_assert(kMostToPlaceTogether <= std::size_t{1} << 14);
constexpr std::size_t kPlaceLanes = 8;

// Appends the group in the queue's order reversed, from each member's place
// in the queue, counted from its front: the turns before a join take the
// member at place p to p - turns, modulo the queue's length, and the member
// that joins takes the last place.
void AppendGroupByPlaces(std::span<const KeyedPosition> members,
                         std::span<const std::int32_t> joins, std::int64_t moves,
                         std::vector<std::int16_t>& places,
                         platform::LargeVector<std::int32_t>& order) {
  const auto size = static_cast<std::int32_t>(members.size());
  // Whole blocks of lanes, so that the loop below has no remainder to do
  // one by one; the lanes past the queue's end move as the others and are
  // overwritten as members join.
  places.assign((members.size() + kPlaceLanes - 1) / kPlaceLanes * kPlaceLanes, 0);
  for (std::int32_t length = 1; length < size; ++length) {
    // Adding length - turns and taking away length once where it reaches
    // length is taking the turns away modulo the length.
    const auto step =
        static_cast<std::int16_t>(length - (joins[length] - joins[length - 1]) % length);
    // All in 16 bits, so that the compiler keeps eight lanes to a register.
    const auto length16 = static_cast<std::int16_t>(length);
    const std::size_t lanes = (length + kPlaceLanes - 1) / kPlaceLanes * kPlaceLanes;
    for (std::size_t member = 0; member < lanes; ++member) {
      const auto moved = static_cast<std::int16_t>(places[member] + step);
      places[member] = static_cast<std::int16_t>(moved >= length16 ? moved - length16 : moved);
    }
    places[length] = length16;
  }
  const auto turns = static_cast<std::int32_t>((moves - joins[size - 1]) % size);
  const std::size_t first = order.size();
  order.resize(first + members.size());
  for (std::int32_t member = 0; member < size; ++member) {
    std::int32_t place = places[member] - turns;
    if (place < 0) place += size;
    order[first + size - 1 - place] = members[member].position;
  }
}

// The queue's array, built by inserting each member where it joins;
// returns the cursor at the end. The cursor's steps between two joins are a
// remainder of the turns, which does not wait for the cursor.
std::int64_t InsertMembers(std::span<const KeyedPosition> members,
                           std::span<const std::int32_t> joins, std::int64_t moves,
                           std::vector<std::int32_t>& array) {
  const auto size = static_cast<std::uint32_t>(members.size());
  array.resize(size);
  array[0] = members[0].position;
  std::uint32_t cursor = 1;
  for (std::uint32_t length = 1; length < size; ++length) {
    cursor += static_cast<std::uint32_t>(joins[length] - joins[length - 1]) % length;
    if (cursor > length) cursor -= length;
    std::copy_backward(array.begin() + cursor, array.begin() + length, array.begin() + length + 1);
    array[cursor++] = members[length].position;
  }
  return (cursor + (moves - joins[size - 1]) % size) % size;
}

// Appends the group in the queue's order reversed.
void AppendGroup(std::span<const KeyedPosition> members, std::span<const std::int32_t> joins,
                 std::int64_t moves, Workspace& work, platform::LargeVector<std::int32_t>& order) {
  if (members.size() <= kMostToPlaceTogether) {
    AppendGroupByPlaces(members, joins, moves, work.places, order);
    return;
  }
  std::int64_t front = 0;
  if (members.size() <= kMostToInsert) {
    front = InsertMembers(members, joins, moves, work.array);
  } else {
    const QueuePlay play = PlayQueue(joins, moves, work.slots);
    PlaceMembers(members, work.slots, play.all_at_end, work.free_slots, work.array);
    front = play.front;
  }
  const auto size = static_cast<std::int64_t>(work.array.size());
  for (std::int64_t i = size - 1; i >= 0; --i) {
    // front + i is below twice the size: one wrap at most.
    const std::int64_t at = front + i;
    order.push_back(work.array[at < size ? at : at - size]);
  }
}

// Groups are taken by decreasing key, so that each group's order follows the
// greater keys' at once. A member's cities of smaller keys in front of it are
// all those in front of it but the ones taken: the greater keys and the
// members of its group before it.
void AppendDescending(std::span<const KeyedPosition> sorted, std::int32_t first,
                      std::int64_t extra_passes, Workspace& work,
                      platform::LargeVector<std::int32_t>& order) {
  const auto length = static_cast<std::int32_t>(sorted.size());
  work.taken.Reset(length);
  for (std::int32_t end = length; end > 0;) {
    std::int32_t start = end - 1;
    while (start > 0 && sorted[start - 1].key == sorted[start].key) --start;
    const std::span<const KeyedPosition> members = sorted.subspan(start, end - start);
    if (members.size() == 1) {
      order.push_back(members[0].position);
      work.taken.Take(members[0].position - first);
    } else {
      work.joins.resize(members.size());
      for (std::size_t member = 0; member < members.size(); ++member) {
        const std::int32_t offset = members[member].position - first;
        work.joins[member] = offset - work.taken.Take(offset);
      }
      AppendGroup(members, work.joins, extra_passes + start, work, order);
    }
    end = start;
  }
}

// `sorted` holds the stretch's cities, first to last, in order of key and
// position.
void AppendSortedStretch(std::span<const KeyedPosition> sorted, std::int32_t first,
                         std::int64_t extra_passes, bool descending, Workspace& work,
                         platform::LargeVector<std::int32_t>& order) {
  if (!descending) {
    for (const KeyedPosition& city : sorted) order.push_back(city.position);
    return;
  }
  AppendDescending(sorted, first, extra_passes, work, order);
}

}  // namespace

platform::LargeVector<std::int32_t> ExchangeSortOrder(platform::LargeVector<KeyedPosition> keyed,
                                                      std::int32_t count, bool descending) {
  platform::LargeVector<std::int32_t> order;
  order.reserve(count);
  Workspace work;
  std::size_t next = 0;  // the first entry not yet placed
  for (std::int32_t first = 0; first < count;) {
    if (next == keyed.size() || keyed[next].position != first) {
      order.push_back(first++);  // no key
      continue;
    }
    std::size_t end = next + 1;
    while (end < keyed.size() && keyed[end].position == keyed[end - 1].position + 1) ++end;
    const std::span<KeyedPosition> stretch(keyed.begin() + static_cast<std::ptrdiff_t>(next),
                                           keyed.begin() + static_cast<std::ptrdiff_t>(end));
    const std::int32_t last = stretch.back().position;
    SortByKey(stretch, work.scratch);
    AppendSortedStretch(stretch, first, std::int64_t{count} - 1 - last, descending, work, order);
    first = last + 1;
    next = end;
  }
  return order;
}

platform::LargeVector<std::int32_t> ExchangeSortOrderOfSorted(std::span<const KeyedPosition> sorted,
                                                              bool descending) {
  platform::LargeVector<std::int32_t> order;
  order.reserve(sorted.size());
  Workspace work;
  AppendSortedStretch(sorted, 0, 0, descending, work, order);
  return order;
}

}  // namespace tarvila

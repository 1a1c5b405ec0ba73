#include "storage/database_file.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "console/errors.h"
#include "console/message_text.h"
#include "storage/file_failures.h"
#include "storage/file_replacement.h"
#include "storage/little_endian.h"

namespace tarvila {

namespace {

using namespace city_record;

static_assert(kNameOffset + kNameCapacity < kPhoneCodeOffset);
static_assert(kSquareOffset + sizeof(double) == kSize);

// Whether a city in the list is its record's very bytes: this machine's
// byte order and the compiler's layout agree with the file's. The gaps and
// a name's unused bytes then hold whatever the file held, which means
// nothing in the list either.
constexpr bool kCitiesAreRecords =
    std::endian::native == std::endian::little && std::is_trivially_copyable_v<TCity> &&
    sizeof(TCity) == kSize && offsetof(TCity, Name) == 0 &&
    offsetof(CityName, length) == kNameLengthOffset && offsetof(CityName, chars) == kNameOffset &&
    offsetof(TCity, PhoneCode) == kPhoneCodeOffset && offsetof(TCity, Year) == kYearOffset &&
    offsetof(TCity, Population) == kPopulationOffset && offsetof(TCity, Square) == kSquareOffset;

// Records move between the file and the list this many at a time: few enough
// (144 KiB) to stay in the processor's cache from the read to the decoding.
constexpr std::uint64_t kRecordsPerBlock = 2 * 1024;

// Calls `move_block(first, records)` for each block of the records 0 to
// count - 1 in turn: `records` of them from the record `first` on.
template <typename MoveBlock>
void ForEachRecordBlock(std::uint64_t count, MoveBlock move_block) {
  for (std::uint64_t first = 0; first < count; first += kRecordsPerBlock) {
    move_block(first, std::min(count - first, kRecordsPerBlock));
  }
}

std::vector<unsigned char> RecordBlock(std::uint64_t records) {
  return AllocateOrRaise([records] { return std::vector<unsigned char>(records * kSize); });
}

// A name longer than its room: the file is damaged, or no database at all.
// Records are counted from 1, as the user counts cities.
[[noreturn]] void RaiseDamagedRecord(std::uint64_t index, std::size_t name_length) {
  throw EInOutError(
      inout_code::kReadBeyondEnd,
      u"запись " + DecimalText(index + 1) + u": длина названия " + DecimalText(name_length));
}

}  // namespace

CityRecord EncodeCity(const TCity& city) {
  CityRecord record{};
  record[kNameLengthOffset] = city.Name.length;
  std::copy_n(city.Name.chars.begin(), city.Name.length, record.begin() + kNameOffset);
  PutLittleEndian(&record[kPhoneCodeOffset], city.PhoneCode);
  PutLittleEndian(&record[kYearOffset], static_cast<std::uint32_t>(city.Year));
  PutLittleEndian(&record[kPopulationOffset], static_cast<std::uint32_t>(city.Population));
  PutLittleEndian(&record[kSquareOffset], std::bit_cast<std::uint64_t>(city.Square));
  return record;
}

TCity DecodeCity(std::span<const unsigned char, kSize> record) {
  const std::size_t length = record[kNameLengthOffset];
  // Only a damaged or foreign file has a name running past its room.
  if (length > kNameCapacity) throw EInOutError(inout_code::kReadBeyondEnd);
  TCity city;
  city.Name.length = static_cast<std::uint8_t>(length);
  // The whole room, whatever the length: a copy of fixed size is a few moves
  // where one of the name's length is a loop, and the bytes past the length
  // mean nothing in the list either.
  std::memcpy(city.Name.chars.data(), record.data() + kNameOffset, kNameCapacity);
  city.PhoneCode = GetLittleEndian<std::uint16_t>(&record[kPhoneCodeOffset]);
  city.Year = static_cast<std::int32_t>(GetLittleEndian<std::uint32_t>(&record[kYearOffset]));
  city.Population =
      static_cast<std::int32_t>(GetLittleEndian<std::uint32_t>(&record[kPopulationOffset]));
  city.Square = std::bit_cast<double>(GetLittleEndian<std::uint64_t>(&record[kSquareOffset]));
  return city;
}

namespace {

// Reads the records into the list's own room, a block at a time so that
// each block's names are checked while it is still in the cache. The room is
// not cleared first: the read writes every byte of it, or fails, and then
// the list is thrown away.
void ReadRecordsInPlace(files::File& file, std::uint64_t count, Cities& cities) {
  ForEachRecordBlock(count, [&](std::uint64_t first, std::uint64_t records) {
    const std::span<TCity> room = cities.AppendUnfilled(records);
    ReadExactly(file, reinterpret_cast<unsigned char*>(room.data()), records * kSize);
    for (std::size_t i = 0; i < room.size(); ++i) {
      if (room[i].Name.length > kNameCapacity) RaiseDamagedRecord(first + i, room[i].Name.length);
    }
  });
}

void ReadRecordByRecord(files::File& file, std::uint64_t count, Cities& cities) {
  std::vector<unsigned char> block = RecordBlock(std::min(count, kRecordsPerBlock));
  ForEachRecordBlock(count, [&](std::uint64_t first, std::uint64_t records) {
    ReadExactly(file, block.data(), records * kSize);
    for (std::uint64_t i = 0; i < records; ++i) {
      const std::span<const unsigned char, kSize> record(&block[i * kSize], kSize);
      if (record[kNameLengthOffset] > kNameCapacity) {
        RaiseDamagedRecord(first + i, record[kNameLengthOffset]);
      }
      cities.Append(DecodeCity(record));
    }
  });
}

}  // namespace

namespace {

// All cities of the open file, which is closed after.
Cities ReadCities(const std::unique_ptr<files::File>& file, LoadWay way) {
  std::uint64_t size = 0;
  CheckFileOperation(file->Size(size));
  const std::uint64_t count = size / kSize;

  Cities cities;
  cities.Reserve(count);
  if (kCitiesAreRecords && way == LoadWay::kQuickest) {
    ReadRecordsInPlace(*file, count, cities);
  } else {
    ReadRecordByRecord(*file, count, cities);
  }
  CheckFileOperation(file->Close());
  return cities;
}

// Writes the cities as records, a block at a time through `block`.
void WriteCities(platform::ByteSink& sink, std::span<const TCity> all,
                 std::vector<unsigned char>& block) {
  ForEachRecordBlock(all.size(), [&](std::uint64_t first, std::uint64_t records) {
    for (std::size_t i = 0; i < records; ++i) {
      const CityRecord record = EncodeCity(all[first + i]);
      std::copy(record.begin(), record.end(),
                block.begin() + static_cast<std::ptrdiff_t>(i * kSize));
    }
    CheckFileOperation(sink.Write(reinterpret_cast<const char*>(block.data()), records * kSize));
  });
}

// Saves the lists of cities one after the other, then the encoded cities,
// which are written as they are.
void SaveCitiesIn(files::SavePlace& place, std::initializer_list<std::span<const TCity>> lists,
                  const EncodedCities& encoded, const FileNotes& notes) {
  std::uint64_t count = encoded.Count();
  std::uint64_t longest = 0;
  for (const std::span<const TCity> cities : lists) {
    count += cities.size();
    longest = std::max<std::uint64_t>(longest, cities.size());
  }
  std::vector<unsigned char> block = RecordBlock(std::min(longest, kRecordsPerBlock));
  const std::vector<std::span<const unsigned char>> encoded_blocks = encoded.Blocks();
  const auto write_records = [&](platform::ByteSink& sink) {
    for (const std::span<const TCity> cities : lists) WriteCities(sink, cities, block);
    for (const std::span<const unsigned char> records : encoded_blocks) {
      CheckFileOperation(sink.Write(reinterpret_cast<const char*>(records.data()), records.size()));
    }
  };
  ReplaceFileContent(place, count * kSize, write_records,
                     [&](files::SavePlace& in, std::uint64_t size, const ContentWriter& write) {
                       WriteInPlaceWithJournal(in, size, write, notes);
                     });
}

// The place of a save, held, with what an interrupted save overwrote put back.
std::unique_ptr<files::SavePlace> RepairedPlace(const files::FileSystem& files,
                                                std::u16string_view path, const FileNotes& notes) {
  auto [place, error] = files.FindSavePlace(path);
  CheckFileOperation(error);
  // Held by the place, the file takes no new journal meanwhile.
  bool journal_left = false;
  CheckFileOperation(files.FindJournal(path, journal_left));
  if (journal_left) RollBackInterruptedSave(*place, notes);
  return std::move(place);
}

// The file as `open` opens it, held against saves, once no journal lies
// beside it. A journal found there while a load holds the file was left by a
// save that did not end: the load lets go of the file, which the save place
// holds alone while it puts the old content back, and opens it again.
template <typename Open>
std::unique_ptr<files::File> OpenRepaired(const files::FileSystem& files, std::u16string_view path,
                                          const FileNotes& notes, Open open) {
  for (;;) {
    auto [file, error] = open();
    CheckFileOperation(error);
    bool journal_left = false;
    CheckFileOperation(files.FindJournal(path, journal_left));
    if (!journal_left) return std::move(file);
    file.reset();
    RollBackInterruptedSave(files, path, notes);
  }
}

}  // namespace

Cities LoadCities(const files::FileSystem& files, std::u16string_view path, LoadWay way,
                  const FileNotes& notes) {
  return ReadCities(OpenRepaired(files, path, notes, [&] { return files.OpenForUpdate(path); }),
                    way);
}

Cities LoadCitiesToRead(const files::FileSystem& files, std::u16string_view path,
                        const FileNotes& notes) {
  return ReadCities(OpenRepaired(files, path, notes, [&] { return files.OpenToLoad(path); }),
                    LoadWay::kQuickest);
}

void SaveCities(const files::FileSystem& files, std::u16string_view path, const Cities& cities,
                const FileNotes& notes) {
  SaveCitiesIn(*RepairedPlace(files, path, notes), {cities.All()}, EncodedCities(), notes);
}

void SaveCities(const files::FileSystem& files, std::u16string_view path,
                const EncodedCities& cities, const FileNotes& notes) {
  SaveCitiesIn(*RepairedPlace(files, path, notes), {}, cities, notes);
}

namespace {

// The cities of the file at the place, to which `added` more are to be
// appended. Each list is kept apart and written after the other: one list of
// both would for a moment hold the file's cities twice.
Cities ReadToAppend(files::SavePlace& place, std::uint64_t added) {
  const auto [file, error] = place.OpenContent();
  CheckFileOperation(error);
  Cities cities = ReadCities(file, LoadWay::kQuickest);
  // Both together must be a list that reads back.
  if (added > EncodedCities::kMaxCount - cities.All().size()) throw EOutOfMemory();
  return cities;
}

}  // namespace

void AppendCities(const files::FileSystem& files, std::u16string_view path, const Cities& added,
                  const FileNotes& notes) {
  const std::unique_ptr<files::SavePlace> place = RepairedPlace(files, path, notes);
  const Cities old = ReadToAppend(*place, added.All().size());
  SaveCitiesIn(*place, {old.All(), added.All()}, EncodedCities(), notes);
}

void AppendCities(const files::FileSystem& files, std::u16string_view path,
                  const EncodedCities& added, const FileNotes& notes) {
  const std::unique_ptr<files::SavePlace> place = RepairedPlace(files, path, notes);
  const Cities old = ReadToAppend(*place, added.Count());
  SaveCitiesIn(*place, {old.All()}, added, notes);
}

// Any failure at all, of the file or of memory, is answered with the one
// line; why is said on standard error only, as are the notes.

namespace {

FileNotes DiagnosticNotes(Dialogue& dialogue, std::u16string_view path) {
  return [&dialogue, path](std::u16string_view note) { dialogue.WriteDiagnostic(path, note); };
}

}  // namespace

bool OpenFile(Dialogue& dialogue, const files::FileSystem& files, Cities& cities,
              std::u16string_view path) {
  Cities loaded;
  try {
    loaded = LoadCities(files, path, LoadWay::kQuickest, DiagnosticNotes(dialogue, path));
  } catch (const std::exception& failure) {
    dialogue.WriteTextLine(u"Ошибка чтения файла!");
    dialogue.WriteDiagnostic(path, FailureReason(failure));
    return false;
  }
  cities = std::move(loaded);
  dialogue.WriteTextLine(u"База данных загружена из файла ", kDatabaseFileName);
  return true;
}

bool SaveFile(Dialogue& dialogue, const files::FileSystem& files, const Cities& cities,
              std::u16string_view path) {
  try {
    SaveCities(files, path, cities, DiagnosticNotes(dialogue, path));
  } catch (const std::exception& failure) {
    dialogue.WriteTextLine(kWriteFailed);
    dialogue.WriteDiagnostic(path, FailureReason(failure));
    return false;
  }
  dialogue.WriteTextLine(u"База данных сохранена в файл ", kDatabaseFileName);
  return true;
}

}  // namespace tarvila

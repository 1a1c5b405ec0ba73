#include "storage/database_file.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "console/errors.h"
#include "console/message_text.h"
#include "storage/file_failures.h"
#include "storage/file_replacement.h"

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

template <typename Unsigned>
void PutLittleEndian(CityRecord& record, std::size_t offset, Unsigned value) {
  for (std::size_t i = 0; i < sizeof(Unsigned); ++i) {
    record[offset + i] = static_cast<unsigned char>(value >> (8 * i));
  }
}

// One load of the field's bytes: a loop of shifts costs a million-city read
// more than a tenth of its time.
template <typename Unsigned>
Unsigned GetLittleEndian(std::span<const unsigned char, kSize> record, std::size_t offset) {
  std::array<unsigned char, sizeof(Unsigned)> bytes;
  std::memcpy(bytes.data(), record.data() + offset, bytes.size());
  if constexpr (std::endian::native == std::endian::big) std::reverse(bytes.begin(), bytes.end());
  return std::bit_cast<Unsigned>(bytes);
}

std::vector<unsigned char> RecordBlock(std::uint64_t records) {
  return AllocateOrRaise([records] { return std::vector<unsigned char>(records * kSize); });
}

// Fills the buffer whole. A file that ends first has shrunk since its size
// was taken.
void ReadExactly(platform::File& file, unsigned char* buffer, std::size_t size) {
  while (size > 0) {
    const auto [count, error] = file.Read(reinterpret_cast<char*>(buffer), size);
    CheckFileOperation(error);
    if (count == 0) throw EInOutError(inout_code::kReadBeyondEnd, u"файл стал короче при чтении");
    buffer += count;
    size -= count;
  }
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
  PutLittleEndian(record, kPhoneCodeOffset, city.PhoneCode);
  PutLittleEndian(record, kYearOffset, static_cast<std::uint32_t>(city.Year));
  PutLittleEndian(record, kPopulationOffset, static_cast<std::uint32_t>(city.Population));
  PutLittleEndian(record, kSquareOffset, std::bit_cast<std::uint64_t>(city.Square));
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
  city.PhoneCode = GetLittleEndian<std::uint16_t>(record, kPhoneCodeOffset);
  city.Year = static_cast<std::int32_t>(GetLittleEndian<std::uint32_t>(record, kYearOffset));
  city.Population =
      static_cast<std::int32_t>(GetLittleEndian<std::uint32_t>(record, kPopulationOffset));
  city.Square = std::bit_cast<double>(GetLittleEndian<std::uint64_t>(record, kSquareOffset));
  return city;
}

namespace {

// Reads the records into the list's own room, a block at a time so that
// each block's names are checked while it is still in the cache. The room is
// not cleared first: the read writes every byte of it, or fails, and then
// the list is thrown away.
void ReadRecordsInPlace(platform::File& file, std::uint64_t count, Cities& cities) {
  ForEachRecordBlock(count, [&](std::uint64_t first, std::uint64_t records) {
    const std::span<TCity> room = cities.AppendUnfilled(records);
    ReadExactly(file, reinterpret_cast<unsigned char*>(room.data()), records * kSize);
    for (std::size_t i = 0; i < room.size(); ++i) {
      if (room[i].Name.length > kNameCapacity) RaiseDamagedRecord(first + i, room[i].Name.length);
    }
  });
}

void ReadRecordByRecord(platform::File& file, std::uint64_t count, Cities& cities) {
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
Cities ReadCities(const std::unique_ptr<platform::File>& file, LoadWay way) {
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

void SaveCitiesIn(platform::SavePlace& place, const Cities& cities) {
  const std::span<const TCity> all = cities.All();
  std::vector<unsigned char> block =
      RecordBlock(std::min<std::uint64_t>(all.size(), kRecordsPerBlock));
  const auto write_records = [&](platform::ByteSink& sink) {
    ForEachRecordBlock(all.size(), [&](std::uint64_t first, std::uint64_t records) {
      for (std::size_t i = 0; i < records; ++i) {
        const CityRecord record = EncodeCity(all[first + i]);
        std::copy(record.begin(), record.end(),
                  block.begin() + static_cast<std::ptrdiff_t>(i * kSize));
      }
      CheckFileOperation(sink.Write(reinterpret_cast<const char*>(block.data()), records * kSize));
    });
  };
  ReplaceFileContent(place, std::uint64_t{all.size()} * kSize, write_records);
}

}  // namespace

Cities LoadCities(const platform::FileSystem& files, std::u16string_view path, LoadWay way) {
  const auto [file, error] = files.OpenForUpdate(path);
  CheckFileOperation(error);
  return ReadCities(file, way);
}

Cities LoadCitiesToRead(const platform::FileSystem& files, std::u16string_view path) {
  const auto [file, error] = files.OpenToLoad(path);
  CheckFileOperation(error);
  return ReadCities(file, LoadWay::kQuickest);
}

void SaveCities(const platform::FileSystem& files, std::u16string_view path, const Cities& cities) {
  const auto [place, error] = files.FindSavePlace(path);
  CheckFileOperation(error);
  SaveCitiesIn(*place, cities);
}

void AppendCities(const platform::FileSystem& files, std::u16string_view path,
                  const Cities& added) {
  const auto [place, error] = files.FindSavePlace(path);
  CheckFileOperation(error);
  const auto [file, open_error] = place->OpenContent();
  CheckFileOperation(open_error);
  Cities cities = ReadCities(file, LoadWay::kQuickest);
  const std::span<TCity> room = cities.AppendBlank(added.All().size());
  std::copy(added.All().begin(), added.All().end(), room.begin());
  SaveCitiesIn(*place, cities);
}

void RefuseWritingOverTheDatabase(const platform::FileSystem& files,
                                  std::u16string_view database_path, const platform::File& file) {
  platform::FileIdentity database;
  if (files.Identify(database_path, database) != 0) return;  // no database to lose
  platform::FileIdentity target;
  CheckFileOperation(file.Identify(target));
  if (target == database) throw EInOutError(inout_code::kAccessDenied, u"это файл базы данных");
}

// Any failure at all, of the file or of memory, is answered with the one
// line; why is said on standard error only.

bool OpenFile(Dialogue& dialogue, const platform::FileSystem& files, Cities& cities,
              std::u16string_view path) {
  Cities loaded;
  try {
    loaded = LoadCities(files, path);
  } catch (const std::exception& failure) {
    dialogue.WriteTextLine(u"Ошибка чтения файла!");
    dialogue.WriteDiagnostic(path, FailureReason(failure));
    return false;
  }
  cities = std::move(loaded);
  dialogue.WriteTextLine(u"База данных загружена из файла ", kDatabaseFileName);
  return true;
}

bool SaveFile(Dialogue& dialogue, const platform::FileSystem& files, const Cities& cities,
              std::u16string_view path) {
  try {
    SaveCities(files, path, cities);
  } catch (const std::exception& failure) {
    dialogue.WriteTextLine(kWriteFailed);
    dialogue.WriteDiagnostic(path, FailureReason(failure));
    return false;
  }
  dialogue.WriteTextLine(u"База данных сохранена в файл ", kDatabaseFileName);
  return true;
}

}  // namespace tarvila

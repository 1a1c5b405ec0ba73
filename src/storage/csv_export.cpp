#include "storage/csv_export.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "console/byte_builder.h"
#include "console/errors.h"
#include "storage/database_guard.h"
#include "storage/file_failures.h"
#include "storage/file_replacement.h"
#include "storage/shortest_hundredths.h"

namespace tarvila {

namespace {

// Rows are collected up to this much before each write: large enough that
// the system calls cost nothing beside the formatting.
constexpr std::size_t kBlockSize = 256 * 1024;
// A row needs no more than this, so that a block seldom grows.
constexpr std::size_t kRowRoom = 1024;

// Inline, as the compiler would otherwise leave it out of WriteCsvCities and
// compile the row loop around its two calls a few instructions a row longer.
inline void Write(platform::ByteSink& sink, std::string_view bytes) {
  CheckFileOperation(sink.Write(bytes.data(), bytes.size()));
}

// Writes rows at a cursor. Each piece asks the cursor for the room of its
// longest text and copies into it. Only a name's UTF-8 text shows whether it
// needs quotes: where each byte converts alone, its bytes tell, and it goes
// straight to the cursor; otherwise it is converted first, in a room of its
// own.
class RowWriter {
 public:
  RowWriter(const CsvStyle& style, const NameConversion& names)
      : style_(style),
        names_(names),
        quoted_bytes_(names.BytesWhoseTextHolds(std::string{style.separator, '"', '\r', '\n'})),
        name_(kNameRoom) {}

  void Write(ByteBuilder::Cursor& cursor, const TCity& city) {
    WriteName(cursor, city.Name.View());
    WriteSeparator(cursor);
    WriteInteger(cursor, city.PhoneCode);
    WriteSeparator(cursor);
    WriteInteger(cursor, city.Year);
    WriteSeparator(cursor);
    WriteInteger(cursor, city.Population);
    WriteSeparator(cursor);
    WriteArea(cursor, city.Square);
    std::memcpy(cursor.Room(csv::kRowEnd.size()), csv::kRowEnd.data(), csv::kRowEnd.size());
    cursor.Advance(csv::kRowEnd.size());
  }

 private:
  // Four bytes a name byte, and a text mark, make the longest name's room.
  static constexpr std::size_t kNameRoom = 4 * kNameCapacity + 1;
  static constexpr std::size_t kIntegerRoom = 16;
  // The shortest text of any double is 24 bytes at most.
  static constexpr std::size_t kAreaRoom = 32;
  static_assert(kAreaRoom >= kShortestHundredthsRoom);

  void WriteName(ByteBuilder::Cursor& cursor, std::string_view name) {
    const bool marked = style_.spreadsheet && NeedsTextMark(name);
    if (quoted_bytes_ && std::ranges::none_of(name, [this](char c) {
          return (*quoted_bytes_)[static_cast<unsigned char>(c)];
        })) {
      if (marked) cursor.Append({&csv::kTextMark, 1});
      return names_.WriteUtf8(cursor, name);
    }
    ByteBuilder::Cursor text_cursor = name_.Start();
    if (marked) text_cursor.Append({&csv::kTextMark, 1});
    names_.WriteUtf8(text_cursor, name);
    const std::string_view text = name_.Built(text_cursor);
    if (!NeedsQuotes(text, style_.separator)) {
      // The whole room, in a size the compiler knows: a few moves, where a
      // copy of the name's own size is a loop.
      if (text.size() > kNameRoom) return cursor.Append(text);
      std::memcpy(cursor.Room(kNameRoom), text.data(), kNameRoom);
      return cursor.Advance(text.size());
    }
    char* at = cursor.Room(2 * text.size() + 2);
    *at++ = '"';
    for (const char c : text) {
      if (c == '"') *at++ = '"';
      *at++ = c;
    }
    *at++ = '"';
    cursor.AdvanceTo(at);
  }

  void WriteSeparator(ByteBuilder::Cursor& cursor) const {
    *cursor.Room(1) = style_.separator;
    cursor.Advance(1);
  }

  template <typename Integer>
  static void WriteInteger(ByteBuilder::Cursor& cursor, Integer value) {
    char* at = cursor.Room(kIntegerRoom);
    cursor.AdvanceTo(std::to_chars(at, at + kIntegerRoom, value).ptr);
  }

  // The shortest text that reads back to the same double.
  void WriteArea(ByteBuilder::Cursor& cursor, double area) const {
    if (std::isnan(area)) return cursor.Append("nan");
    if (std::isinf(area)) return cursor.Append(area < 0 ? "-inf" : "inf");
    char* at = cursor.Room(kAreaRoom);
    char* end = WriteShortestHundredths(at, area);
    if (end == nullptr) end = std::to_chars(at, at + kAreaRoom, area).ptr;
    if (style_.decimal_point != '.') std::replace(at, end, '.', style_.decimal_point);
    cursor.AdvanceTo(end);
  }

  const CsvStyle& style_;
  const NameConversion& names_;
  // The name bytes whose text makes a name need quotes, where bytes tell.
  std::optional<std::array<bool, 256>> quoted_bytes_;
  ByteBuilder name_;
};

// Counts what would be written: the size of a CSV, found without keeping it.
class CountingSink final : public platform::ByteSink {
 public:
  int Write(const char*, std::size_t size) override {
    count_ += size;
    return 0;
  }
  bool IsTerminal() const override { return false; }
  std::uint64_t Count() const { return count_; }

 private:
  std::uint64_t count_ = 0;
};

}  // namespace

void WriteCsvCities(platform::ByteSink& sink, const Cities& cities, const CsvStyle& style,
                    const NameConversion& names) {
  ByteBuilder block(kBlockSize + kRowRoom);
  ByteBuilder::Cursor cursor = block.Start();
  if (style.byte_order_mark) cursor.Append(csv::kByteOrderMark);
  cursor.Append(CsvHeader(style));
  RowWriter rows(style, names);
  for (const TCity& city : cities.All()) {
    rows.Write(cursor, city);
    if (block.Built(cursor).size() >= kBlockSize) {
      Write(sink, block.Built(cursor));
      cursor = block.Start();
    }
  }
  Write(sink, block.Built(cursor));
}

void ExportCsvToFile(const files::FileSystem& files, std::u16string_view path,
                     std::u16string_view database_path, const Cities& cities, const CsvStyle& style,
                     const NameConversion& names) {
  RefuseNamingTheDatabase(files, path, database_path);
  // A save's place is asked for first, so that a target that can take no
  // save (a pipe, a device) is written as before, and only then: emptied,
  // then written. A file that another run keeps locked is not written over:
  // the two runs' bytes would mix.
  const auto [place, error] = files.FindSavePlace(path);
  if (error == files::kLockWaitGivenUp) CheckFileOperation(error);
  if (error != 0) {
    WriteOverFile(files, path, database_path,
                  [&](platform::ByteSink& file) { WriteCsvCities(file, cities, style, names); });
    return;
  }
  // Where it is written in place, which needs the size first, the CSV is
  // formatted twice, once to count its bytes, rather than kept whole: a
  // list's CSV may be large.
  const auto size = [&] {
    CountingSink counter;
    WriteCsvCities(counter, cities, style, names);
    return counter.Count();
  };
  ReplaceFileContent(*place, size,
                     [&](platform::ByteSink& sink) { WriteCsvCities(sink, cities, style, names); });
}

}  // namespace tarvila

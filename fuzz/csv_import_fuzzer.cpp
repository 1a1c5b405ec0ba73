// Reads arbitrary bytes as a CSV file to import, handed out in pieces of the
// length the first byte sets. Beyond "no crash": the rows are those the
// literal reader finds, a byte at a time, and the cities read into the
// encoded list the import saves are the plain list's, record for record,
// with the same refusals.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "literal_csv_rows.h"
#include "memory_streams.h"
#include "storage/csv_import.h"
#include "storage/csv_rows.h"
#include "storage/database_file.h"
#include "storage/encoded_cities.h"
#include "test_files.h"

namespace {

using tarvila::test::MemorySource;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

std::vector<std::string> Pieces(const std::string& text, std::size_t length) {
  std::vector<std::string> pieces;
  for (std::size_t at = 0; at < text.size(); at += length)
    pieces.push_back(text.substr(at, length));
  return pieces;
}

// Everything the reading told, in order.
struct Heard final : tarvila::CsvListener {
  void Refused(std::uint64_t line, std::u16string_view reason) override {
    ++refused;
    told.push_back(tarvila::test::TypedPath(std::to_string(line)) + u": " + std::u16string(reason));
  }
  void IgnoredColumns(const std::vector<std::u16string>& names, std::size_t count) override {
    for (const std::u16string& name : names) told.push_back(u"ignored " + name);
    told.push_back(tarvila::test::TypedPath(std::to_string(count)));
  }
  std::uint64_t refused = 0;
  std::vector<std::u16string> told;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const tarvila::NameConversion names("CP1251");
  // Pieces of 1 to 64 bytes, or the whole text at once; a decimal comma or point.
  const std::size_t piece_length = data[0] % 65 == 0 ? size : data[0] % 65;
  const tarvila::CsvReading reading{.decimal_separator = data[0] >= 128 ? u',' : u'.'};
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::vector<std::string> pieces = Pieces(text, piece_length);

  MemorySource literal_source(pieces);
  tarvila::test::LiteralCsvRows literal(literal_source);
  MemorySource rows_source(pieces);
  tarvila::CsvRowReader rows(rows_source);
  if (tarvila::test::RowTranscript(rows) != tarvila::test::RowTranscript(literal)) {
    Fail("rows other than the literal reader's");
  }

  MemorySource plain_source(pieces);
  Heard plain_heard;
  tarvila::Cities plain;
  const std::uint64_t refused =
      tarvila::ReadCsvCities(plain_source, names, plain, plain_heard, reading);
  MemorySource encoded_source(pieces);
  Heard encoded_heard;
  tarvila::EncodedCities encoded;
  if (tarvila::ReadCsvCities(encoded_source, names, encoded, encoded_heard, reading) != refused ||
      encoded_heard.told != plain_heard.told) {
    Fail("other refusals");
  }
  if (refused != plain_heard.refused) Fail("refused rows miscounted");
  std::string image;
  for (const std::span<const unsigned char> block : encoded.Blocks()) {
    image.append(block.begin(), block.end());
  }
  if (image != tarvila::test::DatabaseImage(plain)) Fail("other records");
  return 0;
}

// The row reader against the literal one, which reads a byte at a time: the
// same rows, fields, problems and lines for any text, in any pieces a source
// may deliver it. What the rows mean to the import: csv_format_test.cpp.
#include "storage/csv_rows.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "literal_csv_rows.h"
#include "memory_streams.h"

namespace tarvila::test {
namespace {

// The text in pieces cut at random places, one read each.
std::vector<std::string> RandomPieces(std::mt19937& random, const std::string& text) {
  std::vector<std::string> pieces;
  for (std::size_t at = 0; at < text.size();) {
    // Mostly short pieces, sometimes the rest at once.
    const std::size_t length = random() % 4 == 0 ? text.size() : 1 + random() % 9;
    pieces.push_back(text.substr(at, length));
    at += pieces.back().size();
  }
  return pieces;
}

// The rows of the text, read in the pieces by the reader and by the literal one.
void ExpectTheSameRows(const std::string& text, const std::vector<std::string>& pieces) {
  MemorySource literal_source(pieces);
  LiteralCsvRows literal(literal_source);
  MemorySource source(pieces);
  CsvRowReader reader(source);
  EXPECT_EQ(RowTranscript(reader), RowTranscript(literal)) << testing::PrintToString(text);
}

// Texts made of what the rows are made of: every byte that ends or quotes a
// field, both line ends, a byte order mark or the start of one, Cyrillic in
// UTF-8, spaces and letters.
std::string RandomText(std::mt19937& random) {
  static const std::vector<std::string_view> kParts = {
      "a", "bc", "\xD0\xB6", " ", ",", ";", "\"", "\"\"", "\r", "\n", "\r\n", ",,", "\xEF"};
  std::string text;
  if (random() % 8 == 0) text += random() % 2 == 0 ? "\xEF\xBB\xBF" : "\xEF\xBB";
  for (std::size_t parts = random() % 40; parts > 0; --parts)
    text += kParts[random() % kParts.size()];
  return text;
}

TEST(CsvRows, ReadAsTheLiteralReaderReadsThemInAnyPieces) {
  std::mt19937 random(20261215);
  for (int i = 0; i < 5000; ++i) {
    const std::string text = RandomText(random);
    ExpectTheSameRows(text, RandomPieces(random, text));
    if (HasFailure()) return;
  }
}

// Rows about as long as the longest one read, in each of the ways a row can
// grow to it, with its end just within the limit, at it or past it; cut
// into pieces at the limit too.
TEST(CsvRows, LongRowsAsTheLiteralReaderReadsThem) {
  const std::vector<std::string> kEnds = {"\n", "\r\n", "\",x\n", ""};
  std::mt19937 random(1147);
  for (const char* start : {"a,", "\"", "\r"}) {
    for (const char filler : {'x', '\n', '"'}) {
      for (const std::string& end : kEnds) {
        for (const std::size_t length : {csv::kMaxRowBytes - 2, csv::kMaxRowBytes + 1}) {
          SCOPED_TRACE(std::string(start) + " filler " + std::to_string(filler) + " end " +
                       testing::PrintToString(end) + " " + std::to_string(length));
          const std::string text =
              std::string(start) + std::string(length, filler) + end + "b,c\n" + RandomText(random);
          ExpectTheSameRows(text, {text});
          ExpectTheSameRows(text,
                            {text.substr(0, csv::kMaxRowBytes), text.substr(csv::kMaxRowBytes)});
          if (HasFailure()) return;
        }
      }
    }
  }
}

}  // namespace
}  // namespace tarvila::test

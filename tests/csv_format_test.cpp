// The CSV layout, written and read: rows in, cities or refusals out.
#include "storage/csv_format.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "city_fixtures.h"
#include "memory_streams.h"
#include "storage/csv_export.h"
#include "storage/csv_import.h"

namespace tarvila::test {
namespace {

// Stored negated by the tests below: the writer is to give "-inf", and the reader to take that
// text back as the same value.
constexpr double kInf = std::numeric_limits<double>::infinity();
// The smallest positive double, about 4.94e-324. One significant digit is enough to tell it from
// its neighbours, so its shortest text is "5e-324", which the export and import tests both use.
constexpr double kDenormal = std::numeric_limits<double>::denorm_min();

// One conversion for the whole file, built on the first call. The code page matters to the
// expectations: cities hold their names as CP1251 bytes, and the refusals quote "CP1251" by name.
const NameConversion& Names() {
  static const NameConversion names("CP1251");
  return names;
}

// Collects the export in memory, so that tests compare exact bytes, the byte order mark and the CR
// LF line ends included.
std::string Written(const Cities& cities, const CsvStyle& style) {
  MemorySink sink;
  WriteCsvCities(sink, cities, style, Names());
  return sink.bytes();
}

TEST(CsvExport, WritesRfc4180WithTheShortestAreas) {
  struct Case {
    const char* what;
    TCity city;
    std::string row;
  };
  // Numbers left out of City come out as 0. The first name is six CP1251 bytes that become twelve
  // in UTF-8. Quoting depends on the separator in use, so "a;b" stays bare here. Negative zero
  // keeps its sign as "-0", while NaN loses its own. The lowest int is spelled -2147483647 - 1
  // because 2147483648 does not fit an int before the minus is applied.
  const std::vector<Case> cases = {
      {"Cyrillic in UTF-8", City("\xCC\xEE\xF1\xEA\xE2\xE0", 495, 1147, 12655, 2561.5),
       "Москва,495,1147,12655,2561.5\r\n"},
      {"comma quoted", City("a,b"), "\"a,b\",0,0,0,0\r\n"},
      {"quote doubled", City("say \"hi\""), "\"say \"\"hi\"\"\",0,0,0,0\r\n"},
      {"line feed quoted", City("a\nb"), "\"a\nb\",0,0,0,0\r\n"},
      {"CR quoted", City("a\rb"), "\"a\rb\",0,0,0,0\r\n"},
      {"semicolon plain", City("a;b"), "a;b,0,0,0,0\r\n"},
      {"empty name", City(""), ",0,0,0,0\r\n"},
      {"extremes", City("x", 65535, -2147483647 - 1, 2147483647, -0.0),
       "x,65535,-2147483648,2147483647,-0\r\n"},
      {"shortest double", City("x", 0, 0, 0, 0.1), "x,0,0,0,0.1\r\n"},
      {"large", City("x", 0, 0, 0, 1e300), "x,0,0,0,1e+300\r\n"},
      {"denormal", City("x", 0, 0, 0, kDenormal), "x,0,0,0,5e-324\r\n"},
      {"not a number", City("x", 0, 0, 0, std::nan("")), "x,0,0,0,nan\r\n"},
      {"negative NaN", City("x", 0, 0, 0, -std::nan("")), "x,0,0,0,nan\r\n"},
      {"infinities", City("x", 0, 0, 0, -kInf), "x,0,0,0,-inf\r\n"},
  };
  const std::string header = "name,phone_code,year,population,area\r\n";
  // An empty list still gives a header, so the result is a file the import accepts as a list of no
  // cities.
  EXPECT_EQ(Written(Cities(), kPlainCsv), header);
  for (const Case& c : cases) {
    EXPECT_EQ(Written(ListOf({c.city}), kPlainCsv), header + c.row) << c.what;
  }
}

// Holds neither the byte order mark nor a line end. Tests that write put both around it, and tests
// that read add just the line end they need.
const std::string kRussianHeader = "Название;Телефонный код;Год основания;Население;Площадь";

// Where the names' encoding takes several bytes for a character, bytes do
// not convert one by one: names go through the converter whole, and their
// UTF-8 text alone decides the quotes.
TEST(CsvExport, NamesOfAnEncodingOfSeveralBytesACharacter) {
  const NameConversion japanese("CP932");
  const std::string nihon = "\x93\xFA\x96\x7B";  // 日本
  const std::string so = "\x83\x5C";             // ソ, its second byte a backslash's
  MemorySink sink;
  WriteCsvCities(sink, ListOf({City(nihon, 1), City(nihon + ";", 2), City("=" + so, 3)}),
                 kSpreadsheetCsv, japanese);
  EXPECT_EQ(sink.bytes(), "\xEF\xBB\xBF" + kRussianHeader +
                              "\r\n日本;1;0;0;0\r\n\"日本;\";2;0;0;0\r\n'=ソ;3;0;0;0\r\n");
}

TEST(CsvExport, SpreadsheetStyleHasSemicolonsDecimalCommaAndMark) {
  // The name is quoted for its ";", the separator of this style. The area 2.5 becomes "2,5" and
  // needs no quotes, since a comma separates nothing here.
  EXPECT_EQ(Written(ListOf({City("a;b,c", 1, 2, 3, 2.5)}), kSpreadsheetCsv),
            "\xEF\xBB\xBF" + kRussianHeader + "\r\n\"a;b,c\";1;2;3;2,5\r\n");
}

TEST(CsvExport, SpreadsheetStyleFollowsTheLocale) {
  // The first two fields are what the locale gives, the last two what the style must make of them.
  struct Case {
    char16_t decimal;
    char16_t list;
    char separator;
    char decimal_point;
  };
  // A list separator of 0 leaves the choice to the decimal one: ";" beside a comma, "," beside a
  // point. A given ";" is kept, but "," as both decimal and list separator would make 2,5 look
  // like two fields, so ";" replaces it. A "|" gives way to ",", and the Arabic decimal separator
  // U+066B gives way to a point.
  const std::vector<Case> cases = {
      {u',', 0, ';', ','},    {u'.', 0, ',', '.'},    {u'.', u';', ';', '.'},
      {u',', u',', ';', ','}, {u'.', u'|', ',', '.'}, {u'\u066B', 0, ',', '.'},
  };
  for (const Case& c : cases) {
    const CsvStyle style = SpreadsheetCsv(c.decimal, c.list);
    // std::to_string prints the character codes, so the first case is traced as "44 0".
    SCOPED_TRACE(std::to_string(c.decimal) + " " + std::to_string(c.list));
    EXPECT_EQ(style.separator, c.separator);
    EXPECT_EQ(style.decimal_point, c.decimal_point);
    EXPECT_TRUE(style.byte_order_mark);
    EXPECT_TRUE(style.spreadsheet);
  }
  // With a point locale the separators equal those of the plain style, so what still sets the file
  // apart is the byte order mark and the Russian column names.
  EXPECT_EQ(Written(ListOf({City("x", 1, 2, 3, 2.5)}), SpreadsheetCsv(u'.', 0)),
            "\xEF\xBB\xBF"
            "Название,Телефонный код,Год основания,Население,Площадь\r\nx,1,2,3,2.5\r\n");
}

// A spreadsheet runs a cell that begins as a formula does; the plain style
// is for programs and keeps the name as it is.
TEST(CsvExport, SpreadsheetNamesAreNeverFormulas) {
  struct Case {
    std::string name;
    std::string field;  // in the spreadsheet style
  };
  // The mark goes in before quoting, so it stands inside the quotes, as in the HYPERLINK row. Tabs
  // and CRs at the start are looked through: "\t=1" is marked, "\tab" is not. A name that already
  // begins with an apostrophe gets a second one; without it the import, which takes one mark away,
  // could not tell the name's own apostrophe from an added one.
  const std::vector<Case> cases = {
      {"=1+1", "'=1+1"},
      {"=HYPERLINK(\"http://x\";\"y\")", "\"'=HYPERLINK(\"\"http://x\"\";\"\"y\"\")\""},
      {"+1+1", "'+1+1"},
      {"-1+1", "'-1+1"},
      {"@SUM(1)", "'@SUM(1)"},
      {"\t=1", "'\t=1"},
      {"\r\t-1", "\"'\r\t-1\""},
      {"'Tis", "''Tis"},
      {"a=b", "a=b"},
      {"\tab", "\tab"},
      {"", ""},
  };
  for (const Case& c : cases) {
    const Cities list = ListOf({City(c.name)});
    EXPECT_EQ(Written(list, kSpreadsheetCsv),
              "\xEF\xBB\xBF" + kRussianHeader + "\r\n" + c.field + ";0;0;0;0\r\n")
        << c.name;
    // A quote or a CR makes the plain style quote the field, and the raw comparison below would
    // then fail though the name is kept.
    if (c.name.find_first_of("\"\r") != std::string::npos) continue;  // quoted
    const std::string plain = Written(list, kPlainCsv);
    // Skips the header line and takes one character more than the name, so the comma proves that
    // the field ends there. For the empty name that leaves just ",".
    EXPECT_EQ(plain.substr(plain.find('\n') + 1, c.name.size() + 1), c.name + ",");
  }
}

// What a reading heard: the cities, and each refusal as "LINE: reason".
struct Heard final : CsvListener {
  // Keeps refusals in the order heard, so comparing the whole vector checks order and number as
  // well as text.
  void Refused(std::uint64_t line, std::u16string_view reason) override {
    refusals.push_back(std::to_string(line) + ": " + Utf8(reason));
  }
  // Names are appended but the count is overwritten, so a second call would show up as repeated
  // names. The count covers the columns left unnamed too, and may exceed the number of names.
  void IgnoredColumns(const std::vector<std::u16string>& first_names, std::size_t count) override {
    for (const std::u16string& name : first_names) ignored.push_back(Utf8(name));
    ignored_count = count;
  }
  // Reasons arrive in UTF-16, while the expected texts in these tests are UTF-8 literals.
  static std::string Utf8(std::u16string_view text) {
    return platform::TextCodec("UTF-8").Encode(text);
  }
  std::vector<std::string> refusals;
  std::vector<std::string> ignored;
  std::size_t ignored_count = 0;
  // Filled by Read once the reading is over, not by a listener call.
  std::vector<TCity> cities;
};

// Reads the text given in pieces, as a pipe may deliver it.
Heard Read(std::vector<std::string> pieces, const CsvReading& reading = {}) {
  MemorySource source(std::move(pieces));
  Heard heard;
  Cities cities;
  const std::uint64_t refused = ReadCsvCities(source, Names(), cities, heard, reading);
  // Checked on every reading: the count returned must agree with the refusals the listener heard,
  // so tests can look at the refusals alone.
  EXPECT_EQ(refused, heard.refusals.size());
  // Taken even after refusals, since good rows are still added to the list when others are
  // refused.
  heard.cities = Contents(cities);
  return heard;
}

Heard Read(const std::string& text, const CsvReading& reading = {}) {
  // The vector type has to be spelled out. A bare {text} would match the string overload, which is
  // this function, and it would call itself without end.
  return Read(std::vector<std::string>{text}, reading);
}

TEST(CsvImport, ReadsWhatSpreadsheetsSave) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<TCity> cities;
  };
  const TCity a = City("a", 1, 2, 3, 4.5);
  const std::vector<Case> cases = {
      {"the export's own", "name,phone_code,year,population,area\r\na,1,2,3,4.5\r\n", {a}},
      {"LF only, no last line end", "name,phone_code,year,population,area\na,1,2,3,4.5", {a}},
      {"semicolons and a decimal comma",
       "name;phone_code;year;population;area\r\na;1;2;3;4,5\r\n",
       {a}},
      {"semicolons with a decimal point",
       "name;phone_code;year;population;area\na;1;2;3;4.5\n",
       {a}},
      {"byte order mark", "\xEF\xBB\xBFname,phone_code,year,population,area\na,1,2,3,4.5\n", {a}},
      {"columns in any order, in any case",
       "AREA,Year,name,population,phone_code\n4.5,2,a,3,1\n",
       {a}},
      {"quoted fields, a line feed inside",
       "name,phone_code,year,population,area\n\"x\r\ny,\"\"z\"\"\",\"1\",2,3,\"4.5\"\n",
       {City("x\r\ny,\"z\"", 1, 2, 3, 4.5)}},
      {"comma inside a semicolon file",
       "name;phone_code;year;population;area\na,b;1;2;3;4\n",
       {City("a,b", 1, 2, 3, 4)}},
      {"empty lines skipped", "name,phone_code,year,population,area\n\r\n\na,1,2,3,4.5\n\n", {a}},
      {"header only", "name,phone_code,year,population,area\r\n", {}},
      {"not finite, negative zero, denormal",
       "name,phone_code,year,population,area\na,0,0,0,nan\nb,0,0,0,-inf\nc,0,0,0,-0\n"
       "d,0,0,0,5e-324\n",
       {City("a", 0, 0, 0, std::nan("")), City("b", 0, 0, 0, -kInf), City("c", 0, 0, 0, -0.0),
        City("d", 0, 0, 0, kDenormal)}},
      {"extremes",
       "name,phone_code,year,population,area\nx,65535,-2147483648,2147483647,1e308\n",
       {City("x", 65535, -2147483647 - 1, 2147483647, 1e308)}},
      {"name of 50 Cyrillic letters",
       "name,phone_code,year,population,area\n" +
           [] {
             std::string name;
             for (int i = 0; i < 50; ++i) name += "ж";
             return name;
           }() +
           ",0,0,0,0\n",
       {City(std::string(50, '\xE6'))}},
  };
  for (const Case& c : cases) {
    const Heard heard = Read(c.text);
    EXPECT_THAT(heard.refusals, ::testing::IsEmpty()) << c.what;
    EXPECT_EQ(heard.cities, c.cities) << c.what;
  }
}

TEST(CsvImport, RowsSplitAcrossReadsStayWhole) {
  const std::string text =
      "name,phone_code,year,population,area\r\n\"a\r\nb\",1,2,3,4.5\r\nc,1,2,3,4\r\n";
  for (std::size_t cut = 1; cut < text.size(); ++cut) {
    const Heard heard = Read({text.substr(0, cut), text.substr(cut)});
    EXPECT_THAT(heard.refusals, ::testing::IsEmpty()) << cut;
    EXPECT_EQ(heard.cities,
              std::vector<TCity>({City("a\r\nb", 1, 2, 3, 4.5), City("c", 1, 2, 3, 4)}))
        << cut;
  }
}

TEST(CsvImport, OtherColumnsAreNamedOnce) {
  // One extra column stands before the name and one after the area. A reader that went by position
  // would take "7" for the name.
  const Heard heard = Read("id,name,phone_code,year,population,area,density\n7,a,1,2,3,4.5,1\n");
  EXPECT_EQ(heard.ignored, std::vector<std::string>({"id", "density"}));
  EXPECT_EQ(heard.ignored_count, 2u);
  EXPECT_EQ(heard.cities, std::vector<TCity>({City("a", 1, 2, 3, 4.5)}));
}

// However wide the header, a few of its other columns are named, and the
// rest counted.
TEST(CsvImport, OfManyOtherColumnsAFewAreNamed) {
  std::string header = "name,phone_code,year,population,area";
  std::string row = "a,1,2,3,4.5";
  // The five needed columns are fields 0 to 4, so counting on from 5 fills the header to exactly
  // kMaxRowFields, the widest row allowed.
  for (std::size_t i = 5; i < csv::kMaxRowFields; ++i) {
    header.append(",c").append(std::to_string(i));
    // Between 0 and 49 filler bytes a field, so that ignored fields of many lengths, empty ones
    // included, are passed over while the row stays far below kMaxRowBytes.
    row.append(",").append(i % 50, 'x');
  }
  const Heard heard = Read(header + "\n" + row + "\n");
  EXPECT_THAT(heard.refusals, ::testing::IsEmpty());
  // Three names stand for all 995 other columns; the count below gives the full number.
  EXPECT_EQ(heard.ignored, std::vector<std::string>({"c5", "c6", "c7"}));
  EXPECT_EQ(heard.ignored_count, csv::kMaxRowFields - 5);
  EXPECT_EQ(heard.cities, std::vector<TCity>({City("a", 1, 2, 3, 4.5)}));
}

// A row of more fields or bytes than a city needs is refused at its line,
// and the lines after it are counted on; a row just within both limits is
// read.
TEST(CsvImport, RefusesARowBeyondItsLimits) {
  constexpr std::size_t kBytes = csv::kMaxRowBytes;
  const std::string header = "name,phone_code,year,population,area,note\n";
  // A row of `bytes` bytes, its line end included, its note filling it up.
  const auto row_of = [](std::size_t bytes, std::string_view end) {
    const std::string start = "a,1,2,3,4,";
    return start + std::string(bytes - start.size() - end.size(), 'x') + std::string(end);
  };
  const std::string next_bad = "b,x,0,0,0,\n";
  const std::string kTooLong = ": строка длиннее 1048576 байт";
  const std::string kBadCode = ": телефонный код не число от 0 до 65535: \"x\"";
  struct Case {
    const char* what;
    std::string rows;  // after the header, which is line 1
    std::vector<std::string> refusals;
  };
  const std::vector<Case> cases = {
      {"the longest row", row_of(kBytes, "\n") + next_bad, {"3" + kBadCode}},
      {"the longest row, CR LF", row_of(kBytes, "\r\n") + next_bad, {"3" + kBadCode}},
      {"a byte more", row_of(kBytes + 1, "\n") + next_bad, {"2" + kTooLong, "3" + kBadCode}},
      {"a byte more, CR LF",
       row_of(kBytes + 1, "\r\n") + next_bad,
       {"2" + kTooLong, "3" + kBadCode}},
      {"ten times as long", row_of(10 * kBytes, "\n") + next_bad, {"2" + kTooLong, "3" + kBadCode}},
      {"line feeds in quotes",
       "a,1,2,3,4,\"" + std::string(kBytes, '\n') + "\"\n" + next_bad,
       {"2" + kTooLong, std::to_string(kBytes + 3) + kBadCode}},
      {"the most fields",
       "a,1,2,3,4" + std::string(csv::kMaxRowFields - 5, ',') + "\n",
       {"2: полей 1000, а столбцов в заголовке 6"}},
      {"a field more",
       "a,1,2,3,4" + std::string(csv::kMaxRowFields - 4, ',') + "\n" + next_bad,
       {"2: полей больше 1000", "3" + kBadCode}},
      {"a million fields",
       std::string(kBytes, ',') + "\n" + next_bad,
       {"2: полей больше 1000", "3" + kBadCode}},
      {"a quote left open",
       "b,1,2,3,4,\"" + std::string(2 * kBytes, 'x'),
       {"2: кавычка не закрыта до конца файла"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text = header + c.rows;
    // Whole, and cut where a read may end: inside the row, and after a CR.
    std::vector<std::vector<std::string>> readings = {{text}};
    const std::size_t middle = text.size() / 2 + 7;
    readings.push_back({text.substr(0, middle), text.substr(middle)});
    if (const std::size_t cr = text.find('\r'); cr != std::string::npos) {
      readings.push_back({text.substr(0, cr + 1), text.substr(cr + 1)});
    }
    for (const std::vector<std::string>& pieces : readings) {
      EXPECT_EQ(Read(pieces).refusals, c.refusals) << pieces.size() << " pieces";
    }
  }
}

TEST(CsvImport, RefusesAHeaderBeyondTheLimits) {
  const std::string columns = "name,phone_code,year,population,area";
  EXPECT_EQ(Read(columns + std::string(csv::kMaxRowFields - 4, ',') + "\na,1,2,3,4\n").refusals,
            std::vector<std::string>({"1: полей больше 1000"}));
  EXPECT_EQ(
      Read(columns + ",\"" + std::string(csv::kMaxRowBytes, ' ') + "\"\na,1,2,3,4\n").refusals,
      std::vector<std::string>({"1: строка длиннее 1048576 байт"}));
}

TEST(CsvImport, RefusesEachBadRowAtItsLine) {
  const std::string header = "name,phone_code,year,population,area\n";
  struct Case {
    std::string rows;  // after the header, which is line 1
    std::string refusal;
  };
  const std::vector<Case> cases = {
      {"a,65536,0,0,0\n", "2: телефонный код не число от 0 до 65535: \"65536\""},
      {"a,-1,0,0,0\n", "2: телефонный код не число от 0 до 65535: \"-1\""},
      {"a,1x,0,0,0\n", "2: телефонный код не число от 0 до 65535: \"1x\""},
      {"a,,0,0,0\n", "2: телефонный код не число от 0 до 65535: \"\""},
      {"a,1,2147483648,0,0\n",
       "2: год не целое число от -2147483648 до 2147483647: \"2147483648\""},
      {"a,1,+5,0,0\n", "2: год не целое число от -2147483648 до 2147483647: \"+5\""},
      {"a,1,2, 3,0\n", "2: население не целое число от -2147483648 до 2147483647: \" 3\""},
      {"a,1,2,3,1e999\n", "2: площадь не число: \"1e999\""},
      {"a,1,2,3,4;5\n", "2: площадь не число: \"4;5\""},
      {"a,1,2,3,4,5\n", "2: полей 6, а столбцов в заголовке 5"},
      {"a,1,2,3,0x10\n", "2: площадь не число: \"0x10\""},
      {"b,1,2,3,4\n\"a\nb\"c,1,2,3,4\n", "3: после закрывающей кавычки - не разделитель"},
      {"b,1,2,3,4\n\"a,1,2,3,4\n", "3: кавычка не закрыта до конца файла"},
      {"b\xD0\xB6,1,2,3,4\n\"\xC3\",1,2,3,4\n",
       "3: название не в UTF-8, как текст выше, и файл не в CP1251"},
      {"a,1,2,3,1.5.0\n", "2: площадь не прочесть без догадки о разделителе тысяч: \"1.5.0\""},
      {"a,1,2,3,\"1,234.5\"\n",
       "2: площадь не прочесть без догадки о разделителе тысяч: \"1,234.5\""},
      {"a,1,2,3,\"4,5\"\n",
       "2: площадь с десятичной запятой в файле с запятыми между полями: \"4,5\"; сохраните "
       "файл с \";\" между полями или с точкой в числах"},
      {"日本,1,2,3,4\n", "2: в названии знак, которого нет в CP1251"},
      {"\xEF\xBF\xBD,1,2,3,4\n", "2: в названии знак, которого нет в CP1251"},
      {std::string(51, 'a') + ",1,2,3,4\n", "2: название длиннее 50 байт в CP1251"},
  };
  for (const Case& c : cases) {
    const Heard heard = Read(header + c.rows);
    EXPECT_EQ(heard.refusals, std::vector<std::string>({c.refusal})) << c.rows;
  }
}

TEST(CsvImport, RefusesAHeaderWithoutTheColumns) {
  struct Case {
    std::string text;
    std::string refusal;
  };
  const std::vector<Case> cases = {
      {"", "1: нет заголовка: файл пуст"},
      {"name,year,area\na,1,2\n", "1: в заголовке нет столбцов: phone_code, population"},
      {"a,1,2,3,4.5\n", "1: в заголовке нет столбцов: name, phone_code, year, population, area"},
      {"name,name,phone_code,year,population,area\n", "1: столбец \"name\" в заголовке дважды"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Read(c.text).refusals, std::vector<std::string>({c.refusal})) << c.text;
  }
}

// The spreadsheet style, known by its Russian column names or its ";", has
// the one text mark taken away from a name; the plain style keeps names.
TEST(CsvImport, SpreadsheetNamesLoseTheirOneTextMark) {
  struct Case {
    std::string field;
    std::string spreadsheet;  // the name read in the spreadsheet style
  };
  const std::vector<Case> cases = {
      {"'=1+1", "=1+1"}, {"'+1", "+1"},      {"'-1", "-1"},     {"'@SUM(1)", "@SUM(1)"},
      {"''Tis", "'Tis"}, {"'''x", "''x"},    {"'\t=1", "\t=1"}, {"'Tis", "'Tis"},
      {"'", "'"},        {"'\tab", "'\tab"}, {"=1+1", "=1+1"},
  };
  const std::vector<std::string> spreadsheet_headers = {
      kRussianHeader,
      "Название,Телефонный код,Год основания,Население,Площадь",
      " НАЗВАНИЕ ,телефонный КОД,\tгод основания,НаСеЛеНиЕ,площадь",
      "name;phone_code;year;population;area",
      "Название,phone_code,year,population,area",
  };
  for (const Case& c : cases) {
    for (const std::string& header : spreadsheet_headers) {
      const char separator = header.find(';') != std::string::npos ? ';' : ',';
      std::string row = c.field;
      for (const char* number : {"1", "2", "3", "4"}) row += separator + std::string(number);
      const Heard heard = Read(header + "\r\n" + row + "\r\n");
      EXPECT_THAT(heard.refusals, ::testing::IsEmpty()) << header;
      EXPECT_EQ(heard.cities, std::vector<TCity>({City(c.spreadsheet, 1, 2, 3, 4)}))
          << c.field << " | " << header;
    }
    const Heard plain = Read("name,phone_code,year,population,area\n" + c.field + ",1,2,3,4\n");
    EXPECT_EQ(plain.cities, std::vector<TCity>({City(c.field, 1, 2, 3, 4)})) << c.field;
  }
}

// A file with no byte order mark that is not UTF-8 is in the names' own
// code page, as a spreadsheet saves it; rows of separators are empty ones.
TEST(CsvImport, ReadsASpreadsheetsCodePageFile) {
  const std::string moscow = "\xCC\xEE\xF1\xEA\xE2\xE0";
  const std::string header_1251 =
      "\xCD\xE0\xE7\xE2\xE0\xED\xE8\xE5;\xD2\xE5\xEB\xE5\xF4\xEE\xED\xED\xFB\xE9 "
      "\xEA\xEE\xE4;\xC3\xEE\xE4 \xEE\xF1\xED\xEE\xE2\xE0\xED\xE8\xFF;"
      "\xCD\xE0\xF1\xE5\xEB\xE5\xED\xE8\xE5;\xCF\xEB\xEE\xF9\xE0\xE4\xFC\r\n";
  struct Case {
    const char* what;
    std::string text;
    std::vector<TCity> cities;
    std::vector<std::string> refusals;
  };
  const std::vector<Case> cases = {
      {"header and names in CP1251",
       header_1251 + moscow + ";495;1147;12655;2561,5\r\n;;;;\r\n",
       {City(moscow, 495, 1147, 12655, 2561.5)},
       {}},
      {"ASCII first, then CP1251",
       "name;phone_code;year;population;area\r\nab;1;2;3;4\r\n;;;;\r\n" + moscow + ";1;2;3;4\r\n",
       {City("ab", 1, 2, 3, 4), City(moscow, 1, 2, 3, 4)},
       {}},
      {"rows of separators anywhere",
       ",,,,\nname,phone_code,year,population,area\n,,,,\n,\na,1,2,3,4\n,,,,",
       {City("a", 1, 2, 3, 4)},
       {}},
      {"UTF-8 first, then CP1251",
       "name;phone_code;year;population;area\n\xD0\x96;1;2;3;4\n" + moscow + ";1;2;3;4\n",
       {City("\xC6", 1, 2, 3, 4)},
       {"3: название не в UTF-8, как текст выше, и файл не в CP1251"}},
      {"a byte order mark, then CP1251",
       "\xEF\xBB\xBFname;phone_code;year;population;area\n" + moscow + ";1;2;3;4\n",
       {},
       {"2: название не в UTF-8"}},
      // 0xEF, "п" in CP1251, is also where a byte order mark begins.
      {"a CP1251 header that begins with the mark's first byte",
       "\xEF\xEB\xEE\xF9\xE0\xE4\xFC;name;phone_code;year;population\r\n1,5;" + moscow +
           ";1;2;3\r\n",
       {City(moscow, 1, 2, 3, 1.5)},
       {}},
      {"a CP1251 header that begins with the mark's first two bytes",
       "\xEF\xBB;name;phone_code;year;population;area\r\nx;" + moscow + ";1;2;3;4\r\n",
       {City(moscow, 1, 2, 3, 4)},
       {}},
      {"quotes are no empty row",
       "name;phone_code;year;population;area\n\"\";;;;\n",
       {},
       {"2: телефонный код не число от 0 до 65535: \"\""}},
  };
  for (const Case& c : cases) {
    const Heard heard = Read(c.text);
    EXPECT_EQ(heard.refusals, c.refusals) << c.what;
    EXPECT_EQ(heard.cities, c.cities) << c.what;
  }
}

// A decimal comma is read where it cannot be mistaken: in a ";" file, or
// quoted in a "," file when the user writes numbers with it.
TEST(CsvImport, ReadsADecimalCommaWhereItIsUnambiguous) {
  struct Case {
    std::string text;
    char16_t decimal;
    std::optional<double> area;  // none: refused
  };
  const std::string semicolons = "Название;Телефонный код;Год основания;Население;Площадь\n";
  const std::string commas = "Название,Телефонный код,Год основания,Население,Площадь\n";
  // In a ";" file "1145,224" is 1145.224 whatever the user's separator. In a "," file the same
  // quoted field is read that way just when the user writes a decimal comma; for a user of the
  // point it could as well be a grouped number, so it is refused. A decimal point is read in both
  // kinds of file. Two separators in one number, as in "1,145.224" or "1,145,224", are refused
  // under every setting tried.
  const std::vector<Case> cases = {
      {semicolons + "a;1;2;3;1145,224\n", u'.', 1145.224},
      {semicolons + "a;1;2;3;1145,224\n", u',', 1145.224},
      {semicolons + "a;1;2;3;1145.224\n", u',', 1145.224},
      {commas + "a,1,2,3,\"1145,224\"\n", u',', 1145.224},
      {commas + "a,1,2,3,\"1145,224\"\n", u'.', std::nullopt},
      {commas + "a,1,2,3,1145.224\n", u',', 1145.224},
      {commas + "a,1,2,3,\"1,145.224\"\n", u',', std::nullopt},
      {semicolons + "a;1;2;3;1.145,224\n", u',', std::nullopt},
      {semicolons + "a;1;2;3;1,145,224\n", u',', std::nullopt},
  };
  for (const Case& c : cases) {
    // The cast to char loses nothing here, as the cases use just "," and ".".
    SCOPED_TRACE(c.text + " decimal " + static_cast<char>(c.decimal));
    const Heard heard = Read(c.text, {.decimal_separator = c.decimal});
    if (c.area) {
      EXPECT_THAT(heard.refusals, ::testing::IsEmpty());
      EXPECT_EQ(heard.cities, std::vector<TCity>({City("a", 1, 2, 3, *c.area)}));
    } else {
      // Checks that the row was refused and left no city behind; the wording of such refusals is
      // compared in RefusesEachBadRowAtItsLine.
      EXPECT_EQ(heard.refusals.size(), 1u);
      EXPECT_THAT(heard.cities, ::testing::IsEmpty());
    }
  }
}

TEST(CsvImport, CountsEveryRefusedRow) {
  const Heard heard =
      Read("name,phone_code,year,population,area\na,x,0,0,0\nok,1,1,1,1\nb,1,1,1,y\n");
  EXPECT_EQ(heard.refusals,
            std::vector<std::string>(
                {"2: телефонный код не число от 0 до 65535: \"x\"", "4: площадь не число: \"y\""}));
}

}  // namespace
}  // namespace tarvila::test

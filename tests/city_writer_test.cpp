// The block that shows a city, as each of its two ways writes it; the quick
// way against the plain one on random cities is in quick_ways_test.cpp.
#include "cities/city_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "city_fixtures.h"
#include "test_console.h"

namespace tarvila::test {
namespace {

// Runs a table of cities through CityWriter::WriteBlock and compares the whole text that reaches
// the console. Both ways of writing go through the same table, so they are held to the same
// literal text and not merely to each other. Names enter as the list's bytes while the expected
// blocks spell them as this source does, so the conversion on the way to the console is checked
// too.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// "Москва" as the list holds it, in Windows-1251.
const std::string kMoscow = "\xCC\xEE\xF1\xEA\xE2\xE0";

// City takes the name, phone code, founding year, population in thousands and area, in that order.
// The block must match to the last line end, including the empty line that closes it.
struct BlockCase {
  const char* what;
  TCity city;
  char16_t separator;
  std::string block;
};

TEST(CityWriter, WritesTheBlockWithADensityWhereOneExists) {
  // The density is population * 1000 / area, so 12655 * 1000 / 2561.5 gives 4940.46. Its line is
  // left out where no finite quotient exists: 2000000 * 1000 / 1e-310 exceeds the largest double,
  // though that area is not 0. An area of -0.0 must print without a minus sign.
  const std::vector<BlockCase> cases = {
      {"a whole block", City(kMoscow, 495, 1147, 12655, 2561.5), u'.',
       "Москва\r\n  Тел.код: 495\r\n  Основан в: 1147г.\r\n  Население: 12655 тыс.чел.\r\n"
       "  Площадь: 2561.50 кв.км\r\n  Плотность населения: 4940.46 чел./кв.км\r\n\r\n"},
      {"the user's decimal separator", City("a", 0, 0, 1, 3), u',',
       "a\r\n  Тел.код: 0\r\n  Основан в: 0г.\r\n  Население: 1 тыс.чел.\r\n"
       "  Площадь: 3,00 кв.км\r\n  Плотность населения: 333,33 чел./кв.км\r\n\r\n"},
      {"area 0: no density line", City("a", 65535, -500, 7, 0), u'.',
       "a\r\n  Тел.код: 65535\r\n  Основан в: -500г.\r\n  Население: 7 тыс.чел.\r\n"
       "  Площадь: 0.00 кв.км\r\n\r\n"},
      {"population and area 0: no density line", City("", 0, 0, 0, -0.0), u'.',
       "\r\n  Тел.код: 0\r\n  Основан в: 0г.\r\n  Население: 0 тыс.чел.\r\n"
       "  Площадь: 0.00 кв.км\r\n\r\n"},
      {"population 0: density 0", City("a", 0, 0, 0, 5), u'.',
       "a\r\n  Тел.код: 0\r\n  Основан в: 0г.\r\n  Население: 0 тыс.чел.\r\n"
       "  Площадь: 5.00 кв.км\r\n  Плотность населения: 0.00 чел./кв.км\r\n\r\n"},
      {"negative area: negative density", City("a", 0, 0, 10, -4), u'.',
       "a\r\n  Тел.код: 0\r\n  Основан в: 0г.\r\n  Население: 10 тыс.чел.\r\n"
       "  Площадь: -4.00 кв.км\r\n  Плотность населения: -2500.00 чел./кв.км\r\n\r\n"},
      {"a population whose thousandfold leaves 32 bits",
       City("a", 0, 0, std::numeric_limits<std::int32_t>::min(), 1), u'.',
       "a\r\n  Тел.код: 0\r\n  Основан в: 0г.\r\n  Население: -2147483648 тыс.чел.\r\n"
       "  Площадь: 1.00 кв.км\r\n  Плотность населения: -2147483648000.00 чел./кв.км\r\n\r\n"},
      {"an area too small to divide by", City("a", 0, 0, 2'000'000, 1e-310), u'.',
       "a\r\n  Тел.код: 0\r\n  Основан в: 0г.\r\n  Население: 2000000 тыс.чел.\r\n"
       "  Площадь: 0.00 кв.км\r\n\r\n"},
      {"an area that is not a number", City("a", 0, 0, 1, kNaN), u'.',
       "a\r\n  Тел.код: 0\r\n  Основан в: 0г.\r\n  Население: 1 тыс.чел.\r\n"
       "  Площадь: NAN кв.км\r\n\r\n"},
  };
  for (const CityWriter::Way way : {CityWriter::Way::kQuickest, CityWriter::Way::kItemByItem}) {
    SCOPED_TRACE(way == CityWriter::Way::kQuickest ? "quick" : "item by item");
    for (const BlockCase& c : cases) {
      SCOPED_TRACE(c.what);
      // A new console for each block, as Written() is compared whole and would otherwise still
      // hold the blocks before it.
      TestConsole console({});
      CityWriter(console.dialogue.Writer(), c.separator, way).WriteBlock(c.city);
      EXPECT_EQ(console.Written(), c.block);
    }
  }
}

}  // namespace
}  // namespace tarvila::test

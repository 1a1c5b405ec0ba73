#include "cities/sorting.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "city_fixtures.h"
#include "literal_exchange_sort.h"
#include "test_console.h"

namespace tarvila::test {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// The random comparison runs over this list alone, so a new SortField value is covered there only
// once it is added here.
constexpr SortField kAllFields[] = {SortField::kName,   SortField::kPhoneCode,
                                    SortField::kYear,   SortField::kPopulation,
                                    SortField::kSquare, SortField::kDensity};

// Random lists whose keys collide often and include every awkward value: the
// exchange sort's handling of equal keys and of keys that cannot be computed
// is where a fast sort would go wrong.
class RandomCities {
 public:
  explicit RandomCities(unsigned seed) : random_(seed) {}

  // The same generator serves every draw, so adding or removing one changes all lists after it.
  // The tiny squares are there for density: a population of 1 over 1e-310 would be 1e310, beyond a
  // double, while 0 over 1e-310 is a plain 0.
  std::vector<TCity> List(int count, SortField field) {
    std::vector<TCity> cities;
    for (int i = 0; i < count; ++i) {
      TCity city = {
          .Name = CityName::From(Name()),
          .PhoneCode = Pick<std::uint16_t>({0, 1, 2, 32767, 32768, 65535}),
          .Year = Pick<std::int32_t>({-1, 0, 1, 2, kMin, kMax}),
          .Population = Pick<std::int32_t>({-3, 0, 1, 2, 1000, kMin, kMax}),
          .Square = Pick<double>({0.0, -0.0, 1, -1, 0.5, 2, kInf, -kInf, kNaN, 4.9e-324, 1e-310})};
      // Cities with equal keys must stay told apart: mark each in a field the
      // sort does not look at.
      if (field == SortField::kName) {
        city.Year = i;
      } else {
        city.Name = CityName::From(std::to_string(i));
      }
      cities.push_back(city);
    }
    return cities;
  }

  // Both ends are included: Count(24) gives 0 to 24, so empty and one-city lists occur too.
  int Count(int most) { return std::uniform_int_distribution<int>(0, most)(random_); }

 private:
  static constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  static constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

  // T is named at each call because a list such as {0.0, 1, kInf} mixes types and could not be
  // deduced. The list must not be empty: size() - 1 would wrap round to a huge index.
  template <typename T>
  T Pick(std::initializer_list<T> values) {
    std::uniform_int_distribution<std::size_t> index(0, values.size() - 1);
    return values.begin()[index(random_)];
  }

  // Short names over a few bytes (zero and high bytes among them), and long
  // ones sharing their first eight bytes or more, up to the whole room.
  std::string Name() {
    // One name in three gets a long beginning, the others start empty. The beginning of x's with
    // three extra bytes is kNameCapacity + 1 long, so CityName::From is handed an overlong name as
    // well.
    std::string name = Pick<int>({0, 1, 2}) == 0
                           ? Pick<std::string>({"abcdefgh", "abcdefghij", "abcdefghijklmnop",
                                                std::string(kNameCapacity - 2, 'x')})
                           : std::string();
    const int extra = Pick<int>({0, 1, 2, 3});
    for (int i = 0; i < extra; ++i) name += Pick<char>({'\0', 'a', 'b', '\xC0', '\xFF'});
    return name;
  }

  std::mt19937 random_;
};

// Sorts the cities both ways, the quick one and the literal one.
::testing::AssertionResult SortsAsTheLiteralSort(const std::vector<TCity>& cities, SortField field,
                                                 bool descending) {
  Cities fast = ListOf(cities);
  Cities literal = ListOf(cities);
  DoSortCities(fast, field, descending);
  LiteralExchangeSort(literal, field, descending);
  if (Contents(fast) == Contents(literal)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "a different order by field " << static_cast<int>(field)
                                       << ", descending " << descending;
}

TEST(DoSortCities, LeavesTheOrderOfTheLiteralExchangeSort) {
  RandomCities random(20261215);
  for (int round = 0; round < 1500; ++round) {
    // Mostly short lists, where ties and blocked cities interact most; some long.
    const int count = round % 50 == 0 ? 300 : random.Count(24);
    for (SortField field : kAllFields) {
      const std::vector<TCity> cities = random.List(count, field);
      for (bool descending : {false, true}) {
        ASSERT_TRUE(SortsAsTheLiteralSort(cities, field, descending)) << "round " << round;
      }
    }
  }
}

// Lists shaped so that one group of equal keys fills them, or a few groups
// take turns along them. A descending sort plays each group's queue in one of
// three ways by the group's size: by the places of all its members, in
// blocks of eight, up to 256 members; by inserting into the queue's array up
// to 4096; by searching a tree for each member's slot above that. The sizes
// sit at those edges, and a city without a density splits some lists into
// stretches that see extra passes. The largest lists go by population only,
// as the literal sort takes the square of their length.
struct ShapeCase {
  const char* what;
  std::int32_t (*key)(std::int32_t position, std::int32_t count);
  bool largest;  // also on the largest list, whose groups only it makes large
};

TEST(DoSortCities, LeavesTheOrderOfTheLiteralExchangeSortOnShapedLists) {
  const std::vector<ShapeCase> shapes = {
      {"all keys equal", [](std::int32_t, std::int32_t) { return 0; }, true},
      {"ascending runs of three", [](std::int32_t i, std::int32_t) { return i / 3; }, false},
      {"descending runs of three", [](std::int32_t i, std::int32_t n) { return (n - i) / 3; },
       false},
      {"two keys taking turns", [](std::int32_t i, std::int32_t) { return i % 2; }, true},
      {"five keys taking turns", [](std::int32_t i, std::int32_t) { return i * 3 % 5; }, false},
  };
  struct Size {
    std::int32_t count;
    std::vector<SortField> fields;
  };
  const std::vector<SortField> all = {SortField::kName, SortField::kPopulation,
                                      SortField::kDensity};
  const std::vector<Size> sizes = {
      {7, all},
      {8, all},
      {9, all},
      {17, all},
      {256, all},
      {257, all},
      {513, all},
      {4096, {SortField::kPopulation}},
      {4097, {SortField::kPopulation}},
      {8194, {SortField::kPopulation}},
  };
  for (const ShapeCase& shape : shapes) {
    for (const Size& size : sizes) {
      const std::int32_t count = size.count;
      if (count == 8194 && !shape.largest) continue;
      std::vector<TCity> cities;
      for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t key = shape.key(i, count);
        cities.push_back(City(
            std::string(1, static_cast<char>('a' + key % 26)) + std::to_string(key), 0, i, key, 1));
      }
      for (SortField field : size.fields) {
        std::vector<TCity> list = cities;
        // By density, the city without an area splits the list in two.
        if (field == SortField::kDensity) list[count / 3].Square = 0;
        for (bool descending : {false, true}) {
          ASSERT_TRUE(SortsAsTheLiteralSort(list, field, descending))
              << shape.what << ", " << count << " cities";
        }
      }
    }
  }
}

TEST(DoSortCities, RepeatedDescendingSortsOfEqualKeys) {
  // The list that results from one sort is the input of the next; sorting
  // again must still agree.
  RandomCities random(7);
  for (int round = 0; round < 200; ++round) {
    // Years are drawn from six values, so a list of seven or more cities is certain to hold a tie.
    const std::vector<TCity> cities = random.List(random.Count(40), SortField::kYear);
    Cities fast = ListOf(cities);
    Cities literal = ListOf(cities);
    // Each list is fed its own last result. The assertion ends the test at the first difference,
    // so both sorts get equal input on every pass.
    for (int again = 0; again < 3; ++again) {
      DoSortCities(fast, SortField::kYear, true);
      LiteralExchangeSort(literal, SortField::kYear, true);
      ASSERT_EQ(Contents(fast), Contents(literal)) << "round " << round;
    }
  }
}

struct OrderCase {
  const char* what;
  std::vector<TCity> cities;
  SortField field;
  bool descending;
  std::vector<int> expected;  // original positions, in their new order
};

TEST(DoSortCities, OrdersByEachKeyAsItsTypeCompares) {
  // Two cases worth tracing. Areas 3, 1, NaN, 9, 2 become 1, 3, NaN, 2, 9: the NaN city keeps its
  // place and nothing crosses it, hence {1, 0, 2, 4, 3}. Densities 10, none, 30, 20 descending
  // stay as they are: 10 is the smallest, yet it cannot pass the city without area, and 30, 20 are
  // already in order. Among the names, bytes compare unsigned; signed, \xDF and \xE0 would come
  // before the letters.
  const std::vector<OrderCase> cases = {
      {"two equal keys stay ascending", {City("a"), City("b")}, SortField::kYear, false, {0, 1}},
      {"two equal keys are exchanged descending",
       {City("a"), City("b")},
       SortField::kYear,
       true,
       {1, 0}},
      {"all keys equal: descending reverses",
       {City("a"), City("b"), City("c"), City("d")},
       SortField::kPopulation,
       true,
       {3, 2, 1, 0}},
      {"names by byte codes; a beginning comes first",
       {City("abc"), City("Abc"), City("ab"), City("\xE0"), City("\xDF")},
       SortField::kName,
       false,
       {1, 2, 0, 4, 3}},
      {"a beginning comes last descending",
       {City("ab"), City("abc")},
       SortField::kName,
       true,
       {1, 0}},
      {"long names that share their first eight bytes",
       {City("abcdefghz"), City("abcdefgh"), City("abcdefghy")},
       SortField::kName,
       false,
       {1, 2, 0}},
      {"phone codes are unsigned",
       {City("a", 65535), City("b", 32768), City("c", 1)},
       SortField::kPhoneCode,
       false,
       {2, 1, 0}},
      {"years are signed",
       {City("a", 0, 5), City("b", 0, -5), City("c", 0, 0)},
       SortField::kYear,
       false,
       {1, 2, 0}},
      {"0 and -0 areas are equal",
       {City("a", 0, 0, 0, 0.0), City("b", 0, 0, 0, -0.0), City("c", 0, 0, 0, -1)},
       SortField::kSquare,
       false,
       {2, 0, 1}},
      {"an area that is not a number stays; each side sorts on its own",
       {City("a", 0, 0, 0, 3), City("b", 0, 0, 0, 1), City("c", 0, 0, 0, kNaN),
        City("d", 0, 0, 0, 9), City("e", 0, 0, 0, 2)},
       SortField::kSquare,
       false,
       {1, 0, 2, 4, 3}},
      {"density: a city without area stays",
       {City("a", 0, 0, 10, 1), City("b", 0, 0, 10, 0), City("c", 0, 0, 30, 1),
        City("d", 0, 0, 20, 1)},
       SortField::kDensity,
       true,
       {0, 1, 2, 3}},
      {"density orders by population per area",
       {City("a", 0, 0, 10, 1), City("b", 0, 0, 10, 0.5), City("c", 0, 0, -10, 1)},
       SortField::kDensity,
       false,
       {2, 0, 1}},
  };
  for (const OrderCase& c : cases) {
    SCOPED_TRACE(c.what);
    Cities cities = ListOf(c.cities);
    DoSortCities(cities, c.field, c.descending);
    std::vector<TCity> expected;
    for (int position : c.expected) expected.push_back(c.cities[position]);
    // Needs a TCity equality under which a city with a NaN area equals its copy; a plain
    // comparison of the doubles would fail that case.
    EXPECT_EQ(Contents(cities), expected);
  }
}

// Sorting descending twice is therefore not the same as sorting once: with equal years the result
// depends on the order the list came in.
TEST(DoSortCities, ASecondDescendingSortExchangesEqualKeysBack) {
  Cities cities = ListOf({City("a"), City("b")});
  DoSortCities(cities, SortField::kName, false);
  DoSortCities(cities, SortField::kYear, true);
  // The parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ(Contents(cities), (std::vector{City("b"), City("a")}));
  DoSortCities(cities, SortField::kYear, true);
  EXPECT_EQ(Contents(cities), (std::vector{City("a"), City("b")}));
}

TEST(DensityKey, IsEmptyWhereTheDivisionFails) {
  struct Case {
    std::int32_t population;
    double square;
    std::optional<double> key;
  };
  // An empty key differs from a key of 0: no people on 4 gives 0.0, and so does an infinite area,
  // but 0 over 0 gives none. The last case would be 2e319, where a double ends near 1.8e308.
  const std::vector<Case> cases = {
      {10, 4, 2.5},    {0, 4, 0.0},    {-10, 4, -2.5},
      {10, kInf, 0.0}, {10, 0.0, {}},  {10, -0.0, {}},
      {0, 0.0, {}},    {10, kNaN, {}}, {2'000'000'000, 1e-310, {}},  // too large for a double
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.population << " / " << c.square);
    EXPECT_EQ(DensityKey(City("x", 0, 0, c.population, c.square)), c.key);
  }
}

struct DialogueCase {
  const char* what;
  std::string input;
  // The field menu is left out here, since it comes first in every case, even when the input is
  // empty.
  std::string output_after_menu;
  std::vector<int> expected;  // original positions, in their new order
};

const std::string kFieldMenu =
    "Выберите признак сортировки:\r\n"
    "  0 - наименование\r\n"
    "  1 - телефонный код города\r\n"
    "  2 - год основания\r\n"
    "  3 - численность населения\r\n"
    "  4 - площадь\r\n"
    "  5 - плотность населения\r\n";
const std::string kDirectionMenu =
    "Выберите направление сортировки:\r\n"
    "  0 - по возрастанию\r\n"
    "  1 - по убыванию\r\n";

TEST(SortCities, AsksUntilTheAnswersAreChoices) {
  // Given in neither ascending nor descending order, so {0, 1, 2} shows a list left unsorted.
  // Names and years rank alike: ascending by either is {1, 0, 2}.
  const std::vector<TCity> cities = {City("b", 0, 2), City("a", 0, 1), City("c", 0, 3)};
  const std::string wrong = "Неверный признак!\r\n";
  const std::string input_error = "Ошибка ввода данных!\r\n";
  // A number out of range is asked for again without repeating the menu, and the same message
  // serves both questions. Text that is no number ends the dialogue with the list untouched. In
  // "2\n2\n-1\n1\n" the first 2 picks the year, 2 and -1 are refused as directions, and 1 sorts
  // descending: years 3, 2, 1, or {2, 0, 1}.
  const std::vector<DialogueCase> cases = {
      {"by name ascending", "0\n0\n", kDirectionMenu, {1, 0, 2}},
      {"by year descending", "2\n1\n", kDirectionMenu, {2, 0, 1}},
      {"criteria out of range",
       "6\n-1\n100\n2\n0\n",
       wrong + wrong + wrong + kDirectionMenu,
       {1, 0, 2}},
      {"directions out of range", "2\n2\n-1\n1\n", kDirectionMenu + wrong + wrong, {2, 0, 1}},
      {"empty lines before an answer", "\n\n2\n\n1\n", kDirectionMenu, {2, 0, 1}},
      {"a criterion that is no number", "abc\n", input_error, {0, 1, 2}},
      {"a direction that is no number", "2\nx\n", kDirectionMenu + input_error, {0, 1, 2}},
      {"a wrong criterion, then no number", "9\nabc\n", wrong + input_error, {0, 1, 2}},
      {"the input ends: 0 and 0", "", kDirectionMenu, {1, 0, 2}},
  };
  for (const DialogueCase& c : cases) {
    SCOPED_TRACE(c.what);
    TestConsole console({c.input});
    Cities list = ListOf(cities);
    SortCities(console.dialogue, list);
    EXPECT_EQ(console.Written(), kFieldMenu + c.output_after_menu);
    std::vector<TCity> expected;
    for (int position : c.expected) expected.push_back(cities[position]);
    EXPECT_EQ(Contents(list), expected);
  }
}

// Both questions are still asked when there is nothing to sort; a shortcut for empty lists would
// change the text written.
TEST(SortCities, RunsTheWholeDialogueOnAnEmptyList) {
  TestConsole console({"3\n1\n"});
  Cities list;
  SortCities(console.dialogue, list);
  EXPECT_EQ(console.Written(), kFieldMenu + kDirectionMenu);
  EXPECT_EQ(list.Count(), 0);
}

}  // namespace
}  // namespace tarvila::test

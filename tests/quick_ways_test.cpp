// The quick ways of the listings against their plain ways, on random cities
// and in every kind of output: the bytes written and the cities found must
// be the same.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "cities/city_writer.h"
#include "cities/name_search.h"
#include "city_fixtures.h"
#include "platform/text_case.h"
#include "test_console.h"

namespace tarvila::test {
namespace {

// Names of any bytes, often Cyrillic and Latin letters of both cases (the
// case pairs are where the search goes wrong), and numbers of every kind the
// lines show: areas that are not numbers, infinite, huge, negative, zero.
class RandomCities {
 public:
  explicit RandomCities(unsigned seed) : random_(seed) {}

  TCity Next() {
    return City(Name(), static_cast<std::uint16_t>(random_()), static_cast<std::int32_t>(random_()),
                Pick<std::int32_t>({0, 1, -1, 12655, std::numeric_limits<std::int32_t>::min(),
                                    static_cast<std::int32_t>(random_())}),
                Area());
  }

  std::string Name() {
    std::string name(random_() % (kNameCapacity + 1), '\0');
    for (char& c : name) c = Pick<char>({'a', 'B', '\xEC', '\xCC', '\xB8', '\xA8', Byte()});
    return name;
  }

 private:
  template <typename T>
  T Pick(std::initializer_list<T> choices) {
    return choices.begin()[random_() % choices.size()];
  }
  char Byte() { return static_cast<char>(random_() % 256); }
  double Area() {
    const double any = std::bit_cast<double>(std::uint64_t{random_()} << 32 | random_());
    return Pick<double>({0.0, -0.0, 2561.5, -10527.42, 1e15, 2.5e20, any, 0.005,
                         std::numeric_limits<double>::quiet_NaN(),
                         -std::numeric_limits<double>::infinity(),
                         static_cast<double>(random_() % 100'000'000) / 100});
  }

  std::mt19937 random_;
};

// What a writer made in one way writes, for the same cities, through a
// dialogue of the given encodings.
std::string Written(const std::vector<TCity>& cities, Dialogue::Encodings encodings,
                    char16_t separator, CityWriter::Way way) {
  TestConsole console({}, false, encodings);
  CityWriter writer(console.dialogue.Writer(), separator, way);
  for (std::size_t i = 0; i < cities.size(); ++i) {
    switch (i % 3) {
      case 0:
        writer.WriteNumberedBlock(static_cast<std::int64_t>(i) + 1, cities[i]);
        break;
      case 1:
        writer.WriteBlock(cities[i]);
        break;
      default:
        writer.WriteFacts(cities[i]);
        break;
    }
  }
  return console.Written();
}

TEST(CityWriter, WritesTheSameBytesTheQuickWayAsItemByItem) {
  struct Output {
    const char* what;
    Dialogue::Encodings encodings;
    char16_t separator;
  };
  const std::vector<Output> outputs = {
      {"a UTF-8 console", {"UTF-8", "UTF-8", "CP1251"}, u','},
      {"a KOI8-R console", {"KOI8-R", "KOI8-R", "CP1251"}, u'.'},
      {"a report file in the names' own encoding", {"CP1251", "CP1251", "CP1251"}, u','},
      {"a separator of two bytes", {"UTF-8", "UTF-8", "CP1251"}, u'\u066B'},
  };
  RandomCities random(20261215);
  std::vector<TCity> cities;
  for (int i = 0; i < 3000; ++i) cities.push_back(random.Next());
  for (const Output& output : outputs) {
    EXPECT_EQ(Written(cities, output.encodings, output.separator, CityWriter::Way::kQuickest),
              Written(cities, output.encodings, output.separator, CityWriter::Way::kItemByItem))
        << output.what;
  }
}

TEST(NameSearch, FindsWhatThePlainWayFinds) {
  TestConsole console({});
  RandomCities random(7);
  std::vector<std::string> names;
  for (int i = 0; i < 2000; ++i) names.push_back(random.Name());
  // Texts of letters whose case pairs differ in their bytes, of a character
  // no name byte stands for, and pieces of the names themselves.
  std::vector<std::u16string> searches = {u"Ё",   u"ё", u"М",    u"а",     u"b",
                                          u"АБВ", u"€", u"日本", u"\uFFFD"};
  for (int i = 0; i < 200; ++i) {
    const std::string& name = names[i];
    const std::size_t from = name.empty() ? 0 : random.Name().size() % name.size();
    searches.push_back(console.dialogue.Ansi().Decode(name.substr(from, 1 + i % 4)));
  }
  for (std::u16string search : searches) {
    if (search.empty()) continue;
    platform::UpperCaseInPlace(search);
    const NameSearch quick(console.dialogue.Ansi(), search, NameSearch::Way::kQuickest);
    const NameSearch plain(console.dialogue.Ansi(), search, NameSearch::Way::kPlain);
    for (const std::string& name : names) {
      ASSERT_EQ(quick.Finds(name), plain.Finds(name))
          << "search of " << search.size() << " units in a name of " << name.size() << " bytes";
    }
  }
}

}  // namespace
}  // namespace tarvila::test

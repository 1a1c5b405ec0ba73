// Writes a "City.dat" of N random cities, the same for the same seed, and
// optionally the same cities as CSV (names in UTF-8) for loading elsewhere.
//
//   tarvila_make_cities <count> <seed> <City.dat> [cities.csv]
//
// The mix is meant to be what a large real list looks like to the program:
// Cyrillic and Latin names of every length up to the limit, names that
// repeat, zero and negative areas (no density line), phone codes over the
// whole 16-bit range and negative years and populations.
#include <charconv>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "cities/city.h"
#include "files/files.h"
#include "platform/encoding.h"
#include "platform/text_case.h"
#include "storage/database_file.h"

namespace tarvila {
namespace {

constexpr std::u16string_view kCyrillicSyllables[] = {
    u"мо",  u"ск",  u"ва",  u"тве", u"рь",  u"ка", u"зань", u"ни",   u"жний", u"но",
    u"вго", u"род", u"ор",  u"ёл",  u"ту",  u"ла", u"ря",   u"зань", u"ом",   u"ск",
    u"ир",  u"кут", u"сам", u"ара", u"уфа", u"пе", u"рм",   u"ь",    u"яр",   u"ос",
};
constexpr std::u16string_view kLatinSyllables[] = {
    u"ber", u"lin", u"pa", u"ris", u"ro", u"me", u"os", u"lo", u"vi", u"en",
    u"na",  u"ma",  u"dr", u"id",  u"li", u"sb", u"on", u"to", u"ky", u"o",
};
// Names every large list holds many times over.
constexpr std::u16string_view kCommonNames[] = {
    u"Москва", u"Тверь", u"Санкт-Петербург", u"Новосибирск", u"Berlin", u"Paris",
};

// Draws from the generator's raw output only: the standard fixes that
// sequence for a seed, while its distributions differ between libraries.
class Draw {
 public:
  explicit Draw(std::uint64_t seed) : engine_(seed) {}
  std::uint64_t Below(std::uint64_t bound) { return engine_() % bound; }
  std::int64_t Between(std::int64_t low, std::int64_t high) {
    return low + static_cast<std::int64_t>(Below(static_cast<std::uint64_t>(high - low + 1)));
  }
  bool Percent(int percent) { return Below(100) < static_cast<std::uint64_t>(percent); }

 private:
  std::mt19937_64 engine_;
};

template <std::size_t N>
std::u16string MadeUpName(Draw& draw, const std::u16string_view (&syllables)[N]) {
  std::u16string name;
  const auto count = draw.Between(1, draw.Percent(5) ? 20 : 5);
  for (std::int64_t i = 0; i < count; ++i) name += syllables[draw.Below(N)];
  if (draw.Percent(10)) name += u" " + std::u16string(syllables[draw.Below(N)]);
  return name;
}

std::u16string RandomName(Draw& draw) {
  if (draw.Percent(10)) return std::u16string(kCommonNames[draw.Below(std::size(kCommonNames))]);
  std::u16string name =
      draw.Percent(70) ? MadeUpName(draw, kCyrillicSyllables) : MadeUpName(draw, kLatinSyllables);
  std::u16string first = name.substr(0, 1);
  platform::UpperCaseInPlace(first);
  return first + name.substr(1);
}

double RandomSquare(Draw& draw) {
  if (draw.Percent(2)) return draw.Percent(50) ? 0.0 : -0.0;
  const double square = static_cast<double>(draw.Between(1, 2'000'000)) / 100.0;
  return draw.Percent(2) ? -square : square;
}

TCity RandomCity(Draw& draw, const platform::TextCodec& ansi) {
  TCity city;
  city.Name = CityName::From(ansi.Encode(RandomName(draw)));
  city.PhoneCode = static_cast<std::uint16_t>(draw.Below(65536));
  city.Year = static_cast<std::int32_t>(draw.Between(-3000, 2026));
  city.Population = static_cast<std::int32_t>(draw.Percent(1) ? draw.Between(-1000, -1)
                                                              : draw.Between(0, 20'000));
  city.Square = RandomSquare(draw);
  return city;
}

std::string CsvLine(const TCity& city, const platform::TextCodec& ansi,
                    const platform::TextCodec& utf8) {
  char numbers[128];
  std::snprintf(numbers, sizeof numbers, ",%u,%" PRId32 ",%" PRId32 ",%.17g\n",
                unsigned{city.PhoneCode}, city.Year, city.Population, city.Square);
  return "\"" + utf8.Encode(ansi.Decode(city.Name.View())) + "\"" + numbers;
}

int Run(std::int64_t count, std::uint64_t seed, const std::string& dat_path,
        const std::string& csv_path) {
  const platform::TextCodec ansi("CP1251");
  const platform::TextCodec utf8("UTF-8");
  Draw draw(seed);
  Cities cities;
  cities.Reserve(static_cast<std::int32_t>(count));
  std::ofstream csv;
  if (!csv_path.empty()) csv.open(csv_path, std::ios::binary);
  for (std::int64_t i = 0; i < count; ++i) {
    cities.Append(RandomCity(draw, ansi));
    if (csv.is_open()) csv << CsvLine(cities.At(static_cast<std::int32_t>(i)), ansi, utf8);
  }
  const files::SystemFileSystem files("UTF-8");
  SaveCities(files, utf8.Decode(dat_path), cities);
  if (csv.is_open() && !csv.flush()) return 1;
  return 0;
}

}  // namespace
}  // namespace tarvila

int main(int argc, char** argv) {
  std::int64_t count = 0;
  std::uint64_t seed = 0;
  if (argc < 4 || argc > 5 ||
      std::from_chars(argv[1], argv[1] + std::string_view(argv[1]).size(), count).ec !=
          std::errc{} ||
      std::from_chars(argv[2], argv[2] + std::string_view(argv[2]).size(), seed).ec !=
          std::errc{}) {
    std::cerr << "usage: tarvila_make_cities <count> <seed> <City.dat> [cities.csv]\n";
    return 2;
  }
  try {
    return tarvila::Run(count, seed, argv[3], argc == 5 ? argv[4] : "");
  } catch (const std::exception& error) {
    std::cerr << "tarvila_make_cities: " << error.what() << '\n';
    return 1;
  }
}

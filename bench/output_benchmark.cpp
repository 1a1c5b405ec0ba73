// The hot pieces of "print", "find" and "export" on a large list: a real
// number's text, a city's block through the dialogue, the decoding of names
// and a whole search. Output goes to a sink that drops it, as /dev/null does.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "cities/city.h"
#include "cities/city_writer.h"
#include "cities/name_search.h"
#include "cities/showing.h"
#include "console/dialogue.h"
#include "console/numbers.h"
#include "console/text_writer.h"
#include "platform/encoding.h"
#include "platform/streams.h"

namespace tarvila {
namespace {

class NullSink final : public platform::ByteSink {
 public:
  int Write(const char*, std::size_t) override { return 0; }
  bool IsTerminal() const override { return false; }
};

// A search answer, then nothing more.
class SearchInput final : public platform::ByteSource {
 public:
  explicit SearchInput(std::string line) : line_(std::move(line)) {}
  ReadResult Read(char* buffer, std::size_t capacity) override {
    const std::size_t count = std::min(capacity, line_.size());
    line_.copy(buffer, count);
    line_.erase(0, count);
    return {count, 0};
  }
  bool IsTerminal() const override { return false; }

 private:
  std::string line_;
};

constexpr int kCities = 4096;

// Cyrillic and Latin names in CP1251, areas and densities of everyday size.
std::vector<TCity> SampleCities() {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> letter(0, 31);
  std::uniform_int_distribution<int> length(4, 14);
  std::uniform_int_distribution<int> population(0, 20'000);
  std::uniform_int_distribution<int> hundredths(1, 2'000'000);
  std::vector<TCity> cities(kCities);
  for (std::size_t i = 0; i < cities.size(); ++i) {
    std::string name;
    const char first = i % 3 == 0 ? 'a' : '\xE0';  // Latin or Cyrillic small letters
    for (int n = length(random); n > 0; --n) name += static_cast<char>(first + letter(random) % 26);
    cities[i].Name = CityName::From(name);
    cities[i].PhoneCode = static_cast<std::uint16_t>(i * 7919);
    cities[i].Year = static_cast<std::int32_t>(i % 2026);
    cities[i].Population = population(random);
    cities[i].Square = hundredths(random) / 100.0;
  }
  return cities;
}

// Each quick way has its plain way beside it: the plain one is how the piece
// was done before, and still the judge of the quick one in the tests.

// A real number's text in the output's bytes: FixedNumberText, then
// converted, against WriteQuickFixedNumber straight in bytes.
void BM_FixedNumberText(benchmark::State& state) {
  const std::vector<TCity> cities = SampleCities();
  const platform::TextCodec utf8("UTF-8");
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        utf8.Encode(FixedNumberText(cities[i++ % cities.size()].Square, u',')));
  }
}
void BM_QuickFixedNumber(benchmark::State& state) {
  const std::vector<TCity> cities = SampleCities();
  char text[kQuickFixedNumberRoom + 1];
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(WriteQuickFixedNumber(text, cities[i++ % cities.size()].Square, ","));
  }
}
BENCHMARK(BM_FixedNumberText);
BENCHMARK(BM_QuickFixedNumber);

// A city's block, item by item (0) and built whole (1).
void WriteBlocks(benchmark::State& state, const char* output_encoding) {
  const std::vector<TCity> cities = SampleCities();
  NullSink sink;
  TextWriter output(sink, output_encoding, "CP1251");
  const auto way = state.range(0) == 0 ? CityWriter::Way::kItemByItem : CityWriter::Way::kQuickest;
  CityWriter writer(output, u',', way);
  std::size_t i = 0;
  for (auto _ : state) writer.WriteBlock(cities[i++ % cities.size()]);
  state.SetItemsProcessed(state.iterations());
}
void BM_CityBlockToUtf8(benchmark::State& state) {
  WriteBlocks(state, "UTF-8");
}
void BM_CityBlockToKoi8r(benchmark::State& state) {
  WriteBlocks(state, "KOI8-R");
}
void BM_CityBlockToCp1251(benchmark::State& state) {
  WriteBlocks(state, "CP1251");
}
BENCHMARK(BM_CityBlockToUtf8)->ArgName("quick")->Arg(0)->Arg(1);
BENCHMARK(BM_CityBlockToKoi8r)->ArgName("quick")->Arg(0)->Arg(1);
BENCHMARK(BM_CityBlockToCp1251)->ArgName("quick")->Arg(0)->Arg(1);

// Whether a name holds a text: decoded in upper case (0) and by case classes (1).
void BM_NameSearch(benchmark::State& state) {
  const std::vector<TCity> cities = SampleCities();
  const platform::TextCodec cp1251("CP1251");
  const auto way = state.range(0) == 0 ? NameSearch::Way::kPlain : NameSearch::Way::kQuickest;
  const NameSearch search(cp1251, u"АБ", way);
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(search.Finds(cities[i++ % kCities].Name.View()));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NameSearch)->ArgName("quick")->Arg(0)->Arg(1);

void BM_DecodeName(benchmark::State& state) {
  const std::vector<TCity> cities = SampleCities();
  const platform::TextCodec cp1251("CP1251");
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(cp1251.Decode(cities[i++ % kCities].Name.View()));
}
BENCHMARK(BM_DecodeName);

// A search that matches about one name in a hundred, over the sample list.
void BM_FindCities(benchmark::State& state) {
  Cities cities;
  for (const TCity& city : SampleCities()) cities.Append(city);
  NullSink sink;
  for (auto _ : state) {
    SearchInput input("\xD0\x90\xD0\x91\n");  // "АБ" in capitals, UTF-8
    Dialogue dialogue(input, sink, {"UTF-8", "UTF-8", "CP1251"});
    FindCities(dialogue, cities, u',');
  }
  state.SetItemsProcessed(state.iterations() * kCities);
}
BENCHMARK(BM_FindCities);

}  // namespace
}  // namespace tarvila

BENCHMARK_MAIN();

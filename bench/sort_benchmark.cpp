// Sorting a million cities: the exchange sort's order, computed fast, against
// std::stable_sort of the same records by the same key. Prints, for every
// list and criterion, the descending sort's time against the ascending one's
// and each against the stable sort's, from the medians of several runs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "cities/city.h"
#include "cities/key_sort.h"
#include "cities/sorting.h"
#include "key_sort_comparing.h"

namespace tarvila {
namespace {

constexpr int kCities = 1'000'000;

// Names drawn from a pool, so that names repeat; Latin and Cyrillic letters
// (Windows-1251 codes 0xC0 to 0xFF).
std::vector<std::string> NamePool(std::mt19937& random, int size) {
  std::uniform_int_distribution<int> length(3, 20);
  std::uniform_int_distribution<int> cyrillic(0xC0, 0xFF);
  std::uniform_int_distribution<int> latin('a', 'z');
  std::vector<std::string> pool;
  for (int i = 0; i < size; ++i) {
    std::string name;
    const bool in_cyrillic = i % 2 == 0;
    for (int n = length(random); n > 0; --n) {
      name += static_cast<char>(in_cyrillic ? cyrillic(random) : latin(random));
    }
    pool.push_back(name);
  }
  return pool;
}

// Random cities with repeated keys, some areas of 0 and a few that are not a
// number (only a loaded file can hold those).
std::vector<TCity> RandomCities() {
  std::mt19937 random(1);
  const std::vector<std::string> pool = NamePool(random, 50'000);
  std::uniform_int_distribution<std::size_t> pick(0, pool.size() - 1);
  std::uniform_int_distribution<int> phone(0, 65535);
  std::uniform_int_distribution<int> year(-1000, 2025);
  std::uniform_int_distribution<int> population(0, 20'000);
  std::uniform_real_distribution<double> square(0.1, 5000);
  std::uniform_int_distribution<int> percent(0, 9999);
  std::vector<TCity> cities(kCities);
  for (TCity& city : cities) {
    city.Name = CityName::From(pool[pick(random)]);
    city.PhoneCode = static_cast<std::uint16_t>(phone(random));
    city.Year = year(random);
    city.Population = population(random);
    const int chance = percent(random);
    city.Square = chance < 100   ? 0.0
                  : chance < 101 ? std::numeric_limits<double>::quiet_NaN()
                                 : std::round(square(random));
  }
  return cities;
}

// The descending sort's hardest case: every key in a few large groups whose
// members stand between cities of smaller keys, so that each group's queue
// takes in members at many different times.
std::vector<TCity> InterleavedCities() {
  std::vector<TCity> cities(kCities);
  for (int i = 0; i < kCities; ++i) {
    const int key = i % 16;
    cities[i].Name = CityName::From(std::string(1, static_cast<char>('a' + key)));
    cities[i].PhoneCode = static_cast<std::uint16_t>(key);
    cities[i].Year = key;
    cities[i].Population = key + 1;
    cities[i].Square = 1 + key % 3;
  }
  return cities;
}

const std::vector<TCity>& List(int which) {
  static const std::vector<TCity> random = RandomCities();
  static const std::vector<TCity> interleaved = InterleavedCities();
  return which == 0 ? random : interleaved;
}

const char* const kListNames[] = {"random", "interleaved"};
const char* const kFieldNames[] = {"name", "phone", "year", "population", "area", "density"};

// The key compared as its type compares; no key sorts below every key.
struct KeyLess {
  SortField field;
  bool operator()(const TCity& a, const TCity& b) const {
    switch (field) {
      case SortField::kName:
        return a.Name.View() < b.Name.View();
      case SortField::kPhoneCode:
        return a.PhoneCode < b.PhoneCode;
      case SortField::kYear:
        return a.Year < b.Year;
      case SortField::kPopulation:
        return a.Population < b.Population;
      case SortField::kSquare:
        return Number(a.Square) < Number(b.Square);
      case SortField::kDensity:
        return DensityKey(a).value_or(kLowest) < DensityKey(b).value_or(kLowest);
    }
    return false;
  }
  static constexpr double kLowest = -std::numeric_limits<double>::infinity();
  static double Number(double value) { return std::isnan(value) ? kLowest : value; }
};

void BM_ExchangeOrder(benchmark::State& state) {
  const auto field = static_cast<SortField>(state.range(1));
  const bool descending = state.range(2) != 0;
  for (auto _ : state) {
    state.PauseTiming();
    Cities cities;
    for (const TCity& city : List(static_cast<int>(state.range(0)))) cities.Append(city);
    state.ResumeTiming();
    DoSortCities(cities, field, descending);
    benchmark::DoNotOptimize(cities.At(0));
  }
}

void BM_StableSort(benchmark::State& state) {
  const KeyLess less{static_cast<SortField>(state.range(1))};
  const bool descending = state.range(2) != 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<TCity> cities = List(static_cast<int>(state.range(0)));
    state.ResumeTiming();
    if (descending) {
      std::stable_sort(cities.begin(), cities.end(),
                       [&](const TCity& a, const TCity& b) { return less(b, a); });
    } else {
      std::stable_sort(cities.begin(), cities.end(), less);
    }
    benchmark::DoNotOptimize(cities.front());
  }
}

void Cases(benchmark::internal::Benchmark* benchmark) {
  benchmark->ArgNames({"list", "field", "descending"});
  for (int list = 0; list < 2; ++list) {
    for (int field = 0; field < 6; ++field) {
      for (int descending = 0; descending < 2; ++descending) {
        benchmark->Args({list, field, descending});
      }
    }
  }
  // Single runs, each of a fresh copy of the list; the median of seven.
  benchmark->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7)->ReportAggregatesOnly();
}

BENCHMARK(BM_ExchangeOrder)->Apply(Cases);
BENCHMARK(BM_StableSort)->Apply(Cases);

// The sort beneath every criterion, a million keys with as many distinct
// values as a list's populations have: by comparing (0), the way it was
// done before, and by counting digits (1).
void BM_SortByKey(benchmark::State& state) {
  std::mt19937 random(3);
  std::uniform_int_distribution<std::uint32_t> population(0, 20'000);
  std::vector<KeyedPosition> entries(kCities);
  for (int i = 0; i < kCities; ++i) entries[i] = {population(random) ^ 0x8000'0000u, i};
  platform::LargeVector<KeyedPosition> scratch;
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<KeyedPosition> sorted = entries;
    state.ResumeTiming();
    if (state.range(0) == 0) {
      test::SortByKeyComparing(sorted);
    } else {
      SortByKey(sorted, scratch);
    }
    benchmark::DoNotOptimize(sorted.front());
  }
}
BENCHMARK(BM_SortByKey)->ArgName("counting")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Collects the medians as the runs finish, then prints one line per list and
// criterion. A case left out (by --benchmark_filter) shows as a dash.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Aggregate || run.aggregate_name != "median") continue;
      const std::string& function = run.run_name.function_name;
      if (function != "BM_ExchangeOrder" && function != "BM_StableSort") continue;
      int list = 0, field = 0, descending = 0;
      if (std::sscanf(run.run_name.args.c_str(), "list:%d/field:%d/descending:%d", &list, &field,
                      &descending) != 3) {
        continue;
      }
      times_[{list, field}][{function, descending != 0}] = run.GetAdjustedRealTime();
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-12s %-11s %13s %13s %9s %11s %11s %9s %9s\n", "list", "criterion", "ascending",
                "descending", "desc/asc", "stable asc", "stable desc", "asc/st", "desc/st");
    for (const auto& [list_and_field, times] : times_) {
      const auto time = [&times](const char* function, bool descending) {
        const auto found = times.find({function, descending});
        return found == times.end() ? std::nan("") : found->second;
      };
      const double ascending = time("BM_ExchangeOrder", false);
      const double descending = time("BM_ExchangeOrder", true);
      const double stable_ascending = time("BM_StableSort", false);
      const double stable_descending = time("BM_StableSort", true);
      std::printf(
          "%-12s %-11s %s %s %s %s %s %s %s\n", kListNames[list_and_field.first],
          kFieldNames[list_and_field.second], Figure(ascending, "ms", 13).c_str(),
          Figure(descending, "ms", 13).c_str(), Figure(descending / ascending, "", 9).c_str(),
          Figure(stable_ascending, "ms", 11).c_str(), Figure(stable_descending, "ms", 11).c_str(),
          Figure(ascending / stable_ascending, "", 9).c_str(),
          Figure(descending / stable_descending, "", 9).c_str());
    }
  }

 private:
  // A number right-aligned in `width`, or a dash where there is none.
  static std::string Figure(double value, const char* unit, int width) {
    char text[64];
    if (std::isnan(value)) {
      std::snprintf(text, sizeof text, "%*s", width, "-");
    } else {
      std::snprintf(text, sizeof text, "%*.*f%s", width - static_cast<int>(std::strlen(unit)),
                    *unit != 0 ? 1 : 2, value, unit);
    }
    return text;
  }

  std::map<std::pair<int, int>, std::map<std::pair<std::string, bool>, double>> times_;
};

}  // namespace
}  // namespace tarvila

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  tarvila::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
}

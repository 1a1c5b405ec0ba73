#include "cities/showing.h"

#include <cstdint>
#include <string>

#include "console/numbers.h"
#include "platform/text_case.h"

namespace tarvila {

namespace {

constexpr std::u16string_view kEmptyList = u"Список городов пуст!";

}  // namespace

std::optional<double> Density(const TCity& city) {
  // In 64 bits the number of people is exact for every population.
  const std::int64_t people = std::int64_t{city.Population} * 1000;
  return PerSquareKilometre(static_cast<double>(people), city.Square);
}

void WriteCityFacts(Dialogue& dialogue, const TCity& city, char16_t decimal_separator) {
  dialogue.WriteTextLine(AnsiText{city.Name.View()});
  dialogue.WriteTextLine(u"  Тел.код: ", std::int64_t{city.PhoneCode});
  dialogue.WriteTextLine(u"  Основан в: ", std::int64_t{city.Year}, u"г.");
  dialogue.WriteTextLine(u"  Население: ", std::int64_t{city.Population}, u" тыс.чел.");
  dialogue.WriteTextLine(FormatFixed(u"  Площадь: %f кв.км", city.Square, decimal_separator));
}

void ShowCity(Dialogue& dialogue, const TCity& city, char16_t decimal_separator) {
  WriteCityFacts(dialogue, city, decimal_separator);
  if (const std::optional<double> density = Density(city)) {
    dialogue.WriteTextLine(
        FormatFixed(u"  Плотность населения: %f чел./кв.км", *density, decimal_separator));
  }
  dialogue.WriteTextLine();
}

void ShowCities(Dialogue& dialogue, const Cities& cities, char16_t decimal_separator) {
  if (cities.Count() == 0) {
    dialogue.WriteTextLine(kEmptyList);
    return;
  }
  for (std::int32_t i = 0; i < cities.Count(); ++i) {
    dialogue.WritePrompt(std::int64_t{i} + 1, u". ");
    ShowCity(dialogue, cities.At(i), decimal_separator);
  }
}

void FindCities(Dialogue& dialogue, const Cities& cities, char16_t decimal_separator) {
  if (cities.Count() == 0) {
    dialogue.WriteTextLine(kEmptyList);
    return;
  }
  dialogue.WritePrompt(u"Введите часть имени города для поиска: ");
  std::u16string search = dialogue.ReadTextLine();
  if (search.empty()) return;
  platform::UpperCaseInPlace(search);
  for (const TCity& city : cities.All()) {
    std::u16string name = dialogue.DecodeAnsi(city.Name.View());
    platform::UpperCaseInPlace(name);
    if (name.find(search) != std::u16string::npos) ShowCity(dialogue, city, decimal_separator);
  }
}

}  // namespace tarvila

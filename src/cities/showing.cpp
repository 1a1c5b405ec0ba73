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

CityWriter::CityWriter(Dialogue& dialogue, char16_t decimal_separator)
    : dialogue_(dialogue),
      decimal_separator_(decimal_separator),
      phone_code_(dialogue.Prepare(u"  Тел.код: ")),
      year_(dialogue.Prepare(u"  Основан в: ")),
      year_unit_(dialogue.Prepare(u"г.")),
      population_(dialogue.Prepare(u"  Население: ")),
      population_unit_(dialogue.Prepare(u" тыс.чел.")),
      square_(PrepareFixedLine(u"  Площадь: %f кв.км")),
      density_(PrepareFixedLine(u"  Плотность населения: %f чел./кв.км")) {}

void CityWriter::WriteFacts(const TCity& city) {
  dialogue_.WriteTextLine(AnsiText{city.Name.View()});
  dialogue_.WriteTextLine(phone_code_, std::int64_t{city.PhoneCode});
  dialogue_.WriteTextLine(year_, std::int64_t{city.Year}, year_unit_);
  dialogue_.WriteTextLine(population_, std::int64_t{city.Population}, population_unit_);
  WriteFixedLine(square_, city.Square);
}

void CityWriter::WriteBlock(const TCity& city) {
  WriteFacts(city);
  if (const std::optional<double> density = Density(city)) WriteFixedLine(density_, *density);
  dialogue_.WriteTextLine();
}

CityWriter::FixedLine CityWriter::PrepareFixedLine(std::u16string_view message_template) const {
  const std::size_t at = message_template.find(kFixedPlaceholder);
  return {dialogue_.Prepare(message_template.substr(0, at)),
          dialogue_.Prepare(message_template.substr(at + kFixedPlaceholder.size()))};
}

// Writes what FormatFixed makes of the template, without making it.
void CityWriter::WriteFixedLine(const FixedLine& line, double value) {
  dialogue_.WriteTextLine(line.before, FixedNumberText(value, decimal_separator_), line.after);
}

void ShowCity(Dialogue& dialogue, const TCity& city, char16_t decimal_separator) {
  CityWriter(dialogue, decimal_separator).WriteBlock(city);
}

void ShowCities(Dialogue& dialogue, const Cities& cities, char16_t decimal_separator) {
  if (cities.Count() == 0) {
    dialogue.WriteTextLine(kEmptyList);
    return;
  }
  CityWriter writer(dialogue, decimal_separator);
  const PreparedText after_number = dialogue.Prepare(u". ");
  for (std::int32_t i = 0; i < cities.Count(); ++i) {
    dialogue.WritePrompt(std::int64_t{i} + 1, after_number);
    writer.WriteBlock(cities.At(i));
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
  CityWriter writer(dialogue, decimal_separator);
  for (const TCity& city : cities.All()) {
    std::u16string name = dialogue.DecodeAnsi(city.Name.View());
    platform::UpperCaseInPlace(name);
    if (name.find(search) != std::u16string::npos) writer.WriteBlock(city);
  }
}

}  // namespace tarvila

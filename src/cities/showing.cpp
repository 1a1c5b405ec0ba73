#include "cities/showing.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "console/numbers.h"
#include "platform/text_case.h"

namespace tarvila {

namespace {

constexpr std::u16string_view kEmptyList = u"Список городов пуст!";

// Names in upper case, for the search. Where every byte of a name is a
// character of its own, each byte's upper-case unit is looked up in a table
// made once per search, instead of converting and upper-casing every name.
class UpperCaseNames {
 public:
  explicit UpperCaseNames(const Dialogue& dialogue) : dialogue_(dialogue) {
    if (const auto* characters = dialogue.AnsiByteCharacters()) {
      std::u16string upper(characters->begin(), characters->end());
      platform::UpperCaseInPlace(upper);
      table_.emplace();
      std::copy(upper.begin(), upper.end(), table_->begin());
    }
  }

  // Leaves the name, upper-cased, in `out`.
  void Convert(std::string_view name, std::u16string& out) const {
    if (!table_) {
      out = dialogue_.DecodeAnsi(name);
      platform::UpperCaseInPlace(out);
      return;
    }
    out.resize(name.size());
    std::transform(name.begin(), name.end(), out.begin(),
                   [this](char c) { return (*table_)[static_cast<unsigned char>(c)]; });
  }

 private:
  const Dialogue& dialogue_;
  std::optional<std::array<char16_t, 256>> table_;
};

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
  for (std::int32_t i = 0; i < cities.Count() && !dialogue.StopRequested(); ++i) {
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
  const UpperCaseNames upper_case(dialogue);
  CityWriter writer(dialogue, decimal_separator);
  std::u16string name;
  for (const TCity& city : cities.All()) {
    if (dialogue.StopRequested()) return;
    upper_case.Convert(city.Name.View(), name);
    if (name.find(search) != std::u16string::npos) writer.WriteBlock(city);
  }
}

}  // namespace tarvila

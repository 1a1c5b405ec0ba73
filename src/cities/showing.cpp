/*
 * Prints cities through a CityWriter on the dialogue's writer: one alone, the whole list numbered,
 * or those whose names pass a NameSearch. Both list commands answer an empty list with one line
 * and otherwise write between a Listing's construction and its End.
 */
#include "cities/showing.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "cities/city_writer.h"
#include "cities/name_search.h"
#include "platform/text_case.h"

namespace tarvila {

namespace {

constexpr std::u16string_view kEmptyList = u"Список городов пуст!";

}  // namespace

void ShowCity(Dialogue& dialogue, const TCity& city, char16_t decimal_separator) {
  CityWriter(dialogue.Writer(), decimal_separator).WriteBlock(city);
}

void ShowCities(Dialogue& dialogue, const Cities& cities, char16_t decimal_separator) {
  if (cities.Count() == 0) {
    dialogue.WriteTextLine(kEmptyList);
    return;
  }
  CityWriter writer(dialogue.Writer(), decimal_separator);
  Dialogue::Listing listing(dialogue);
  for (std::int32_t i = 0; i < cities.Count() && !dialogue.StopRequested(); ++i) {
    // Positions start at 0 but shown numbers at 1.
    writer.WriteNumberedBlock(std::int64_t{i} + 1, cities.At(i));
  }
  listing.End();
}

void FindCities(Dialogue& dialogue, const Cities& cities, char16_t decimal_separator) {
  if (cities.Count() == 0) {
    dialogue.WriteTextLine(kEmptyList);
    return;
  }
  dialogue.WritePrompt(u"Введите часть имени города для поиска: ");
  std::u16string search = dialogue.ReadTextLine();
  // An empty text would be found in every name.
  if (search.empty()) return;
  // NameSearch upper-cases only the names, so a lower-case letter left here would match nothing.
  platform::UpperCaseInPlace(search);
  const NameSearch name_search(dialogue.Ansi(), search);
  CityWriter writer(dialogue.Writer(), decimal_separator);
  Dialogue::Listing listing(dialogue);
  for (const TCity& city : cities.All()) {
    // Checked before each name, matching or not, so a search without matches can be stopped too.
    if (dialogue.StopRequested()) break;
    if (name_search.Finds(city.Name.View())) writer.WriteBlock(city);
  }
  listing.End();
}

}  // namespace tarvila

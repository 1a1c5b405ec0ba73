#include "cities/editing.h"

#include <cstdint>
#include <exception>
#include <optional>
#include <string>

#include "console/numbers.h"

namespace tarvila {

namespace {

// The dialogue of "add": a city from the answers. After a failed answer it
// writes the error line; that field and all later ones stay 0.
TCity AskNewCity(Dialogue& dialogue) {
  TCity city;
  try {
    dialogue.WriteTextLine(u"Добавление нового города в список");
    dialogue.WritePrompt(u"Введите название города: ");
    city.Name = CityName::From(dialogue.ReadNameLine(kNameCapacity));
    dialogue.WritePrompt(u"Введите телефонный код: ");
    // Codes are 16 bits; larger and negative answers keep their low 16 bits.
    city.PhoneCode = static_cast<std::uint16_t>(ReadIntegerLine(dialogue));
    dialogue.WritePrompt(u"Введите год основания: ");
    city.Year = ReadIntegerLine(dialogue);
    dialogue.WritePrompt(u"Введите численность населения (тыс. чел.): ");
    city.Population = ReadIntegerLine(dialogue);
    dialogue.WritePrompt(u"Введите площадь (кв.км): ");
    city.Square = ReadRealLine(dialogue);
  } catch (const CommandCancelled&) {
    throw;  // no city at all
  } catch (const std::exception&) {
    // Whatever went wrong, the user learns it here, and the city is still
    // added with what was answered before.
    dialogue.WriteTextLine(u"Ошибка ввода данных!");
  }
  return city;
}

}  // namespace

void NewCity(Dialogue& dialogue, Cities& cities) {
  cities.Append(AskNewCity(dialogue));
}

void DelCity(Dialogue& dialogue, Cities& cities) {
  dialogue.WriteTextLine(u"Введите номер города для удаления (<=0 - отмена)");
  const std::optional<std::int32_t> number = ReadIntegerAnswer(dialogue);
  if (!number) {
    // A typo must not end the program and lose the unsaved list.
    dialogue.WriteTextLine(u"Ошибка ввода данных!");
    return;
  }
  if (*number >= 1 && *number <= cities.Count()) cities.RemoveAt(*number - 1);
}

void ClearCities(Dialogue& dialogue, Cities& cities) {
  if (AnsweredYes(dialogue, u"Вы уверены, что хотите очистить базу данных (да/нет)?")) {
    cities.Clear();
  }
}

bool AnsweredYes(Dialogue& dialogue, std::u16string_view question) {
  dialogue.WriteTextLine(question);
  return ReadYesOrNo(dialogue);
}

bool ReadYesOrNo(Dialogue& dialogue) {
  for (;;) {
    const std::u16string answer = dialogue.ReadTextLine();
    if (answer == u"да") return true;
    if (answer == u"нет") return false;
    // A file or pipe that has ended can never say "да": keep the list.
    if (dialogue.InputExhausted()) return false;
  }
}

}  // namespace tarvila

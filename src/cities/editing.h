// The commands that change the list: "add"/"new", "del" and "clear".
#pragma once

#include <string_view>

#include "cities/city.h"
#include "console/dialogue.h"

namespace tarvila {

// Asks for the five fields and appends the city, also after a failed answer.
void NewCity(Dialogue& dialogue, Cities& cities);
// Asks for a city's number and removes that city; other numbers change nothing.
void DelCity(Dialogue& dialogue, Cities& cities);
// Empties the list once the user answers "да"; "нет" keeps it.
void ClearCities(Dialogue& dialogue, Cities& cities);
// Asks the question, ending in "(да/нет)", until the answer is "да" (true)
// or "нет"; an input that has ended answers "нет".
bool AnsweredYes(Dialogue& dialogue, std::u16string_view question);
// The same for a question already asked: reads answers until "да" or "нет".
bool ReadYesOrNo(Dialogue& dialogue);

}  // namespace tarvila

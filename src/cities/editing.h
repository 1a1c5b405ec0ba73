// The commands that change the list: "add"/"new", "del" and "clear".
#pragma once

#include "cities/city.h"
#include "console/dialogue.h"

namespace tarvila {

// Asks for the five fields and appends the city, also after a failed answer.
void NewCity(Dialogue& dialogue, Cities& cities);
// Asks for a city's number and removes that city; other numbers change nothing.
void DelCity(Dialogue& dialogue, Cities& cities);
// Empties the list once the user answers "да"; "нет" keeps it.
void ClearCities(Dialogue& dialogue, Cities& cities);

}  // namespace tarvila

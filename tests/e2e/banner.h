// What the program writes at start, before its first prompt.
#pragma once

#include <string>

namespace tarvila::e2e {

inline const std::string kBanner =
    "================================================\r\n"
    "             База данных \"Тарвила\"\r\n"
    "================================================\r\n"
    "Введите help или ? для вывода доступных команд\r\n";

}  // namespace tarvila::e2e

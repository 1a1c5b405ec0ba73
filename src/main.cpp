#include <string_view>
#include <vector>

#include "session/tarvila.h"

int main(int argc, char* argv[]) {
  return tarvila::Tarvila(std::vector<std::string_view>(argv + 1, argv + argc));
}

#include <string_view>
#include <vector>

#include "console/tarvila.h"

int main(int argc, char* argv[]) {
  return tarvila::Tarvila(std::vector<std::string_view>(argv + 1, argv + argc));
}

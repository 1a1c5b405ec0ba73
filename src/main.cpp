#include "console/tarvila.h"

int main() {
  return tarvila::Tarvila();
}

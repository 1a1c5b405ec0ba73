/*
 * Hands the command line on; Tarvila's result becomes the exit status.
 */
#include "session/tarvila.h"

int main(int argc, char* argv[]) {
  return tarvila::Tarvila(argc, argv);
}

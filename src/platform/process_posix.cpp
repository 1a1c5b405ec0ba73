/*
 * Takes the environment's locale and ignores two signals, so writes fail with EPIPE or EFBIG.
 */
#include <locale.h>
#include <signal.h>

#include "platform/process.h"

namespace tarvila::platform {

void PrepareProcess() {
  setlocale(LC_ALL, "");
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
}

}  // namespace tarvila::platform

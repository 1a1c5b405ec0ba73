#include "platform/process.h"

namespace tarvila::platform {

// Windows has neither signal: a write to a pipe whose reader has gone, or
// past a quota, fails by itself. The system's facts come from the regional
// settings, asked directly, and the C library keeps its own "C" locale, so
// that nothing it formats depends on the user's.
void PrepareProcess() {}

}  // namespace tarvila::platform

// The state the whole process shares, set once at the very start, before
// anything reads a fact of the system or opens a stream: what the rest of
// the program relies on without setting it again.
#pragma once

namespace tarvila::platform {

// Takes the user's locale for the C library, so that the system's facts and
// messages speak it; and has writes fail instead of ending the process where
// the system would end it: on a pipe whose reader has gone (the program
// decides how to end then) and past the limit on file size (`ulimit -f`,
// which must fail a save as a full disk does, without losing the list).
void PrepareProcess();

}  // namespace tarvila::platform

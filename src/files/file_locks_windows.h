// How runs of the program keep out of each other's way on one database file:
// a load holds the file with a shared lock, a save with an exclusive one,
// from finding its place to its end, so that two saves at once leave one
// whole content or the other and an import adds to what the last one saved.
//
// The locks lie on one byte at the last offset a file can have, far beyond
// any content. The system enforces a lock against every other handle's reads
// and writes of the bytes it covers; there it stands in the way of nobody's
// reading or writing, and meets only the locks of others.
//
// A save by rename cannot hold the old file to the end: no file is renamed
// over one that is open, by anyone, the lock's own handle included. Its new
// file is locked from its making instead, and the old one is let go only for
// the rename. Whoever takes the old file's lock in that moment finds the new
// file, held, beside it ("City.dat.1f2e3d4c.tmp") and waits as for any lock;
// and, as the rename would fail while a file is open, nobody waiting keeps
// the old file open between two looks.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "platform/interruptible_waits_windows.h"

namespace tarvila::files {

enum class LockKind { kShared, kExclusive };

// Takes the lock where no other handle holds one in its way: 0, or
// ERROR_LOCK_VIOLATION. A file system that offers no locks (some network
// ones) leaves the file unlocked: the command goes on as it would without.
int TryLock(HANDLE file, LockKind kind);
// The same, waiting on the same handle until `wait` is over (kWaitGivenUp).
int LockWaiting(HANDLE file, LockKind kind, platform::OthersWait& wait);

// The name of a save's new file for the file that the user named `typed`:
// beside it, named after it and `suffix`, eight hexadecimal digits.
std::wstring TemporaryName(const std::wstring& typed, std::wstring_view suffix);
// The suffix that makes of TemporaryName a pattern that names them all.
inline constexpr std::wstring_view kAnySuffix = L"????????";

// Whether a save is under way other than the one whose new file is
// `own_temporary` (empty for none): a new file stands beside the target,
// locked. `temporaries`: the system's path of TemporaryName(typed,
// kAnySuffix). A new file that nobody holds was left behind by a save that
// was ended, and counts for nothing.
bool AnotherSaveUnderWay(const std::wstring& temporaries, const std::wstring& own_temporary);

}  // namespace tarvila::files

#include "files/file_locks_windows.h"

#include "platform/handles_windows.h"

namespace tarvila::files {

namespace {

constexpr DWORD kLockOffsetLow = 0xFFFFFFFF;
constexpr DWORD kLockOffsetHigh = 0x7FFFFFFF;
constexpr DWORD kLockLength = 1;

constexpr std::wstring_view kTemporaryEnding = L".tmp";

// Everything up to the file's name: its folder with the separator, or a
// drive's letter and colon; empty for a name alone.
std::size_t NameStart(std::wstring_view path) {
  const std::size_t separator = path.find_last_of(L"\\/:");
  return separator == std::wstring_view::npos ? 0 : separator + 1;
}

bool SameLetters(std::wstring_view a, std::wstring_view b) {
  return a.size() == b.size() &&
         CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// Whether `name` is TemporaryName's for a file named `target`, whose system
// names letters of either case alike.
bool IsTemporaryName(std::wstring_view name, std::wstring_view target) {
  const std::size_t digits = kAnySuffix.size();
  if (name.size() != target.size() + 1 + digits + kTemporaryEnding.size()) return false;
  if (!SameLetters(name.substr(0, target.size()), target) || name[target.size()] != L'.') {
    return false;
  }
  constexpr std::wstring_view kHexadecimal = L"0123456789abcdefABCDEF";
  for (const wchar_t digit : name.substr(target.size() + 1, digits)) {
    if (kHexadecimal.find(digit) == std::wstring_view::npos) return false;
  }
  return SameLetters(name.substr(name.size() - kTemporaryEnding.size()), kTemporaryEnding);
}

// Whether another handle holds the file at `path` locked against a load.
bool IsHeld(const std::wstring& path) {
  // Closing it lets the lock go again, where it was taken.
  const platform::UniqueHandle file(CreateFileW(
      path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  // Renamed into the target's place or removed since it was listed.
  if (!file) return false;
  return TryLock(file.get(), LockKind::kShared) != 0;
}

}  // namespace

int TryLock(HANDLE file, LockKind kind) {
  OVERLAPPED at{};
  at.Offset = kLockOffsetLow;
  at.OffsetHigh = kLockOffsetHigh;
  const DWORD flags =
      LOCKFILE_FAIL_IMMEDIATELY | (kind == LockKind::kExclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
  if (LockFileEx(file, flags, 0, kLockLength, 0, &at)) return 0;
  return GetLastError() == ERROR_LOCK_VIOLATION ? ERROR_LOCK_VIOLATION : 0;
}

int LockWaiting(HANDLE file, LockKind kind, platform::OthersWait& wait) {
  for (;;) {
    if (TryLock(file, kind) == 0) return 0;
    if (wait.Over()) return platform::kWaitGivenUp;
    wait.Pause();
  }
}

std::wstring TemporaryName(const std::wstring& typed, std::wstring_view suffix) {
  return typed + L"." + std::wstring(suffix) + std::wstring(kTemporaryEnding);
}

bool AnotherSaveUnderWay(const std::wstring& temporaries, const std::wstring& own_temporary) {
  const std::size_t name_start = NameStart(temporaries);
  const std::wstring folder = temporaries.substr(0, name_start);
  const std::wstring_view target =
      std::wstring_view(temporaries)
          .substr(name_start, temporaries.size() - name_start - 1 - kAnySuffix.size() -
                                  kTemporaryEnding.size());
  const std::wstring_view own = std::wstring_view(own_temporary).substr(NameStart(own_temporary));
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileExW(temporaries.c_str(), FindExInfoBasic, &found,
                                         FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return false;
  bool under_way = false;
  do {
    // The pattern also meets shorter names, and the system's short ones.
    const std::wstring_view name = found.cFileName;
    under_way = IsTemporaryName(name, target) && !SameLetters(name, own) &&
                IsHeld(folder + found.cFileName);
  } while (!under_way && FindNextFileW(search, &found));
  FindClose(search);
  return under_way;
}

}  // namespace tarvila::files

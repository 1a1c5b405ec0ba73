#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "files/file_identity_windows.h"
#include "files/file_locks_windows.h"
#include "files/files.h"
#include "files/removal_on_close_windows.h"
#include "platform/handles_windows.h"
#include "platform/interruptible_waits_windows.h"
#include "platform/wait_schedule.h"

namespace tarvila::files {

const int kUntrustedJournal = ERROR_CANT_ACCESS_FILE;
const int kLockWaitGivenUp = platform::kWaitGivenUp;

namespace {

int Failure() {
  return static_cast<int>(GetLastError());
}

class HandleFile final : public File {
 public:
  explicit HandleFile(platform::UniqueHandle handle) : handle_(std::move(handle)) {}

  ReadResult Read(char* buffer, std::size_t capacity) override {
    return platform::ReadSome(handle_.get(), buffer, capacity);
  }
  int Write(const char* bytes, std::size_t size) override {
    return platform::WriteAll(handle_.get(), bytes, size);
  }
  bool IsTerminal() const override { return false; }

  int Size(std::uint64_t& size) const override {
    size = 0;
    if (GetFileType(handle_.get()) != FILE_TYPE_DISK) return 0;
    LARGE_INTEGER bytes;
    if (!GetFileSizeEx(handle_.get(), &bytes)) return Failure();
    size = static_cast<std::uint64_t>(bytes.QuadPart);
    return 0;
  }
  int Reserve(std::uint64_t size) override;
  int Truncate(std::uint64_t size) override;
  int Seek(std::uint64_t position) override {
    LARGE_INTEGER offset{};
    offset.QuadPart = static_cast<LONGLONG>(position);
    return SetFilePointerEx(handle_.get(), offset, nullptr, FILE_BEGIN) ? 0 : Failure();
  }
  int Sync() override { return FlushFileBuffers(handle_.get()) ? 0 : Failure(); }
  int Close() override { return handle_.Close(); }
  int Identify(FileIdentity& identity) const override;

  HANDLE Native() const { return handle_.get(); }

 private:
  // Moves the end of the file to `size`; the position stays where it was, as
  // the next write must go there.
  int SetEnd(std::uint64_t size);

  platform::UniqueHandle handle_;
};

int HandleFile::SetEnd(std::uint64_t size) {
  LARGE_INTEGER current{}, end{};
  end.QuadPart = static_cast<LONGLONG>(size);
  const HANDLE handle = handle_.get();
  if (!SetFilePointerEx(handle, LARGE_INTEGER{}, &current, FILE_CURRENT) ||
      !SetFilePointerEx(handle, end, nullptr, FILE_BEGIN) || !SetEndOfFile(handle) ||
      !SetFilePointerEx(handle, current, nullptr, FILE_BEGIN)) {
    return Failure();
  }
  return 0;
}

// The allocation takes the room and keeps the end of the file where it is,
// so that the old content stays exactly as it was should the save fail
// before its first write. Where the file system cannot allocate so, moving
// the end of the file out takes the room, the file then holding the old
// content and zeros up to `size` until it is written over.
int HandleFile::Reserve(std::uint64_t size) {
  std::uint64_t current = 0;
  if (const int error = Size(current)) return error;
  if (GetFileType(handle_.get()) != FILE_TYPE_DISK || size <= current) return 0;
  FILE_ALLOCATION_INFO allocation;
  allocation.AllocationSize.QuadPart = static_cast<LONGLONG>(size);
  if (SetFileInformationByHandle(handle_.get(), FileAllocationInfo, &allocation,
                                 sizeof allocation)) {
    return 0;
  }
  const int error = Failure();
  if (error != ERROR_INVALID_PARAMETER && error != ERROR_NOT_SUPPORTED &&
      error != ERROR_INVALID_FUNCTION && error != ERROR_CALL_NOT_IMPLEMENTED) {
    return error;
  }
  return SetEnd(size);
}

// The volume and the file's number on it, whatever names lead to it.
int IdentifyHandle(HANDLE handle, FileIdentity& identity) {
  BY_HANDLE_FILE_INFORMATION information;
  if (!GetFileInformationByHandle(handle, &information)) return Failure();
  identity.device = information.dwVolumeSerialNumber;
  identity.file = (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow;
  return 0;
}

int HandleFile::Identify(FileIdentity& identity) const {
  return IdentifyHandle(handle_.get(), identity);
}

int HandleFile::Truncate(std::uint64_t size) {
  if (GetFileType(handle_.get()) != FILE_TYPE_DISK) return 0;
  return SetEnd(size);
}

// The shortest limit the system sets on a path without the long form: a
// folder's, which leaves room for a file name of 8.3 characters.
constexpr std::size_t kShortPathLimit = MAX_PATH - 12;

// The whole path, its "." and ".." resolved, the way the system would read
// it; empty where it cannot be made.
std::wstring FullPath(const std::wstring& path) {
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0) return {};
    if (length < full.size()) {
      full.resize(length);
      return full;
    }
    full.resize(length);  // the size asked for includes the terminating NUL
  }
}

bool StartsWith(const std::wstring& text, std::wstring_view prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// The path as the system takes it. A long path is made whole and given the
// long form, which the system takes as it is, up to some 32 000 characters;
// a short one stays as the user typed it, the system's own reading of it
// (reserved device names among it) unchanged.
std::wstring SystemPath(const std::wstring& path) {
  if (StartsWith(path, LR"(\\?\)") || StartsWith(path, LR"(\\.\)")) return path;
  const std::wstring full = FullPath(path);
  if (full.size() < kShortPathLimit || StartsWith(full, LR"(\\.\)")) return path;
  if (StartsWith(full, LR"(\\)")) return LR"(\\?\UNC\)" + full.substr(2);
  return LR"(\\?\)" + full;
}

// The path as the system's calls take it; none where it has a NUL
// character in it, which would name another file.
std::optional<std::wstring> TypedPath(std::u16string_view path) {
  if (path.find(u'\0') != std::u16string_view::npos) return std::nullopt;
  return std::wstring(path.begin(), path.end());
}

std::optional<std::wstring> NativePath(std::u16string_view path) {
  const std::optional<std::wstring> typed = TypedPath(path);
  if (!typed) return std::nullopt;
  return SystemPath(*typed);
}

// A read-only file, or a folder, cannot take new content. A missing file can.
int CheckReplaceable(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const int error = Failure();
    return error == ERROR_FILE_NOT_FOUND ? 0 : error;
  }
  if (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) return ERROR_ACCESS_DENIED;
  return 0;
}

// The system refuses write access to a read-only file, except where it runs
// on a system whose superuser may write anything (wine as root): the mark is
// checked here as well.
int RefuseReadOnly(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION information;
  if (!GetFileInformationByHandle(handle, &information)) return Failure();
  return information.dwFileAttributes & FILE_ATTRIBUTE_READONLY ? ERROR_ACCESS_DENIED : 0;
}

constexpr bool kDiskFileOnly = true;

// Opens an existing file, or creates one where `disposition` says so, and
// refuses it when it is read-only and is to be written, or no file on a disk
// where it must be one.
Opened<HandleFile> OpenHandle(const std::wstring& path, DWORD access, DWORD sharing,
                              DWORD disposition, bool disk_file_only = false) {
  platform::UniqueHandle handle(CreateFileW(path.c_str(), access, sharing, nullptr, disposition,
                                            FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!handle) return {nullptr, Failure()};
  if (disk_file_only && GetFileType(handle.get()) != FILE_TYPE_DISK) {
    return {nullptr, ERROR_INVALID_FUNCTION};
  }
  if ((access & GENERIC_WRITE) != 0) {
    if (const int error = RefuseReadOnly(handle.get())) return {nullptr, error};
  }
  return {std::make_unique<HandleFile>(std::move(handle)), 0};
}

Opened<File> OpenNamed(std::u16string_view path, DWORD access, DWORD sharing, DWORD disposition,
                       bool disk_file_only = false) {
  const std::optional<std::wstring> native = NativePath(path);
  if (!native) return {nullptr, ERROR_INVALID_NAME};
  auto [file, error] = OpenHandle(*native, access, sharing, disposition, disk_file_only);
  return {std::move(file), error};
}

// Other programs may read and write the database file while it is open, and
// rename or remove it, as they may elsewhere. The last is also what lets a
// program open, to wait for its lock, a file that a save has just renamed
// into the database's place: the save still holds it, with the right to
// rename it.
constexpr DWORD kDatabaseSharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The file at `typed`, open with `access` and locked as `kind`, once no other
// program's lock is in the way and no save of it is under way but the one
// whose new file is `own_temporary`; kWaitGivenUp once `wait` is over.
// Between two looks the file is closed, or a save could not rename its new
// file over it.
Opened<HandleFile> Hold(const std::wstring& typed, DWORD access, LockKind kind,
                        const std::wstring& own_temporary, platform::OthersWait& wait) {
  const std::wstring temporaries = SystemPath(TemporaryName(typed, kAnySuffix));
  for (;;) {
    Opened<HandleFile> opened =
        OpenHandle(SystemPath(typed), access, kDatabaseSharing, OPEN_EXISTING, kDiskFileOnly);
    if (opened.error != 0) return opened;
    if (TryLock(opened.handle->Native(), kind) == 0 &&
        !AnotherSaveUnderWay(temporaries, own_temporary)) {
      return opened;
    }
    opened.handle.reset();
    if (wait.Over()) return {nullptr, platform::kWaitGivenUp};
    wait.Pause();
  }
}

// The file or folder at `native`, opened with no access asked for: only its
// information is read, so nobody's sharing is disturbed.
HANDLE OpenForInformation(const std::wstring& native) {
  return CreateFileW(native.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

int IdentifyNamed(const std::wstring& native, FileIdentity& identity) {
  const platform::UniqueHandle handle(OpenForInformation(native));
  if (!handle) return Failure();
  return IdentifyHandle(handle.get(), identity);
}

// A second name of the file would keep the old content after a move.
bool HasOtherNames(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION information;
  return GetFileInformationByHandle(file, &information) && information.nNumberOfLinks > 1;
}

// Eight hexadecimal digits that differ from call to call and from process to
// process; a name taken already is only tried again with others.
std::wstring RandomSuffix() {
  static std::atomic<std::uint64_t> calls{0};
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  std::uint64_t mixed = static_cast<std::uint64_t>(now.QuadPart) ^
                        (std::uint64_t{GetCurrentProcessId()} << 32) ^
                        (++calls * 0x9E3779B97F4A7C15u);
  mixed ^= mixed >> 30;
  mixed *= 0xBF58476D1CE4E5B9u;
  mixed ^= mixed >> 27;
  mixed *= 0x94D049BB133111EBu;
  mixed ^= mixed >> 31;
  wchar_t digits[9];
  swprintf(digits, 9, L"%08x", static_cast<unsigned>(mixed));
  return digits;
}

// The temporary file is renamed and removed through its own handle, and its
// security read and set, whatever its name and its new access list allow.
constexpr DWORD kTemporaryAccess = GENERIC_WRITE | DELETE | READ_CONTROL | WRITE_DAC |
                                   FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES;

int RenameByHandle(HANDLE file, const std::wstring& new_path) {
  const std::size_t name_bytes = new_path.size() * sizeof(wchar_t);
  std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + name_bytes);
  auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  rename->ReplaceIfExists = TRUE;
  rename->RootDirectory = nullptr;
  rename->FileNameLength = static_cast<DWORD>(name_bytes);
  std::memcpy(rename->FileName, new_path.c_str(), name_bytes + sizeof(wchar_t));
  return SetFileInformationByHandle(file, FileRenameInfo, rename, static_cast<DWORD>(buffer.size()))
             ? 0
             : Failure();
}

// A save holds its target with write access, which is all it needs of it.
constexpr DWORD kHeldAccess = GENERIC_WRITE;

// How long a rename is tried again while the target is open: a program that
// waits for its lock, or reads what it is, keeps it open for a moment only.
constexpr std::chrono::milliseconds kMomentaryOpening{500};

// The tries are part of the rename, which Ctrl+C does not cut short.
int RenameOnceClosed(HANDLE file, const std::wstring& new_path) {
  platform::WaitSchedule schedule(kMomentaryOpening);
  for (;;) {
    const int error = RenameByHandle(file, new_path);
    if ((error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) ||
        schedule.LimitPassed()) {
      return error;
    }
    Sleep(static_cast<DWORD>(schedule.NextPause().count()));
  }
}

Opened<SavePlace> OpenSavePlace(const std::wstring& typed);

std::wstring JournalPath(const std::wstring& typed) {
  const std::string_view suffix = kJournalSuffix;
  return SystemPath(typed + std::wstring(suffix.begin(), suffix.end()));
}

// The journal is written through this handle and its security set.
constexpr DWORD kJournalAccess = GENERIC_WRITE | READ_CONTROL | WRITE_DAC;

// The temporary file is named after the target, in its folder:
// "City.dat.1f2e3d4c.tmp"; so is the journal, "City.dat-journal".
class WindowsSavePlace final : public SavePlace {
 public:
  // `held`: the target, open and locked, which is `identity`; none where
  // there is no file yet.
  WindowsSavePlace(std::wstring typed, std::unique_ptr<HandleFile> held, FileIdentity identity)
      : typed_(std::move(typed)),
        target_(SystemPath(typed_)),
        journal_(JournalPath(typed_)),
        by_rename_(!(held && HasOtherNames(held->Native())) && NamesAPlainFile(target_)),
        held_(std::move(held)),
        held_identity_(identity) {}
  // Dropping the place also lets the target go, and its lock with it.
  ~WindowsSavePlace() override { RemoveTemporary(); }

  bool ByRename() const override { return by_rename_; }

  Opened<File> CreateTemporary() override {
    constexpr int kAttempts = 100;
    int error = ERROR_FILE_EXISTS;
    for (int attempt = 0; attempt < kAttempts && error == ERROR_FILE_EXISTS; ++attempt) {
      const std::wstring name = SystemPath(TemporaryName(typed_, RandomSuffix()));
      HANDLE made = INVALID_HANDLE_VALUE;
      error = guard_.MakeTemporary(
          [&] {
            return CreateFileW(name.c_str(), kTemporaryAccess, kDatabaseSharing, nullptr,
                               CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
          },
          made);
      keeper_.Reset(made);
      if (error == 0) temporary_ = name;
    }
    if (error != 0) return {nullptr, error};
    // Only another program that looks whether a save is under way takes its
    // lock, and only for a moment.
    platform::OthersWait lock_wait = platform::OthersWait::ForLock();
    if (const int lock_error = LockWaiting(keeper_.get(), LockKind::kExclusive, lock_wait)) {
      return {nullptr, lock_error};
    }
    if (const int identity_error = GiveIdentity(target_, keeper_.get(), temporary_)) {
      identity_refused_ = true;
      return {nullptr, identity_error};
    }
    HANDLE content = INVALID_HANDLE_VALUE;
    if (!DuplicateHandle(GetCurrentProcess(), keeper_.get(), GetCurrentProcess(), &content, 0,
                         FALSE, DUPLICATE_SAME_ACCESS)) {
      return {nullptr, Failure()};
    }
    return {std::make_unique<HandleFile>(platform::UniqueHandle(content)), 0};
  }

  // The rename is begun only while the process is not ending, and, once
  // begun, is done before it ends. The target is let go for it, as no file
  // is renamed over one that is open, and held again where the rename fails,
  // to be written in place; the new file, held all along, keeps other saves
  // out meanwhile.
  int RenameOverTarget() override {
    if (const int refused = guard_.BeginWholePart()) return refused;
    const bool held = held_ != nullptr;
    held_.reset();
    const std::wstring full = FullPath(target_);
    const int error = RenameOnceClosed(keeper_.get(), full.empty() ? target_ : full);
    if (error == 0) {
      guard_.ForgetTemporary();
      temporary_.clear();
    }
    guard_.EndWholePart();
    if (error != 0 && held) {
      if (const int hold_error = HoldTargetAgain()) return hold_error;
    }
    return error;
  }

  // Another program holding the file open refuses the move, but may still
  // let it be written; a folder may refuse new files, or a name longer by
  // the temporary file's ending; and any identity the new file could not take.
  bool RefusedByPlace(int error) const override {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED ||
           error == ERROR_NOT_SAME_DEVICE || error == ERROR_FILENAME_EXCED_RANGE ||
           error == ERROR_INVALID_NAME || identity_refused_;
  }

  void RemoveTemporary() override {
    if (!keeper_) return;
    if (!temporary_.empty()) {
      FILE_DISPOSITION_INFO disposition{};
      disposition.DeleteFile = TRUE;
      SetFileInformationByHandle(keeper_.get(), FileDispositionInfo, &disposition,
                                 sizeof disposition);
    }
    guard_.ForgetTemporary();
    keeper_.Reset();
    temporary_.clear();
  }

  // The file renamed is flushed with what names it; closing it ends the
  // save's hold.
  int SyncFolder() override {
    if (!keeper_) return 0;
    const int error = FlushFileBuffers(keeper_.get()) ? 0 : Failure();
    const int close_error = keeper_.Close();
    return error != 0 ? error : close_error;
  }

  // Writing in place is begun only while the process is not ending, and,
  // once begun, is done before it ends.
  Opened<File> OpenTarget() override {
    if (!held_) {
      if (const int error = MakeAndHoldTarget()) return {nullptr, error};
    }
    if (const int refused = guard_.BeginWholePart()) return {nullptr, refused};
    return Reopen(GENERIC_WRITE);
  }

  Opened<File> OpenContent() override {
    if (!held_) {
      if (const int error = MakeAndHoldTarget()) return {nullptr, error};
    }
    return Reopen(GENERIC_READ);
  }

  bool TargetExists() const override { return held_ != nullptr; }

  // CREATE_NEW refuses whatever has the name, a link included. The journal
  // takes the target's access list where it can, and else keeps the one its
  // folder gives new files, as any file made there.
  Opened<File> CreateJournal() override {
    platform::UniqueHandle handle(CreateFileW(journal_.c_str(), kJournalAccess, FILE_SHARE_READ,
                                              nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle) return {nullptr, Failure()};
    GiveAccessList(target_, handle.get());
    return {std::make_unique<HandleFile>(std::move(handle)), 0};
  }

  bool JournalRefusedByPlace(int error) const override {
    return error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT ||
           error == ERROR_FILENAME_EXCED_RANGE || error == ERROR_INVALID_NAME;
  }

  // The file system keeps its own log of names: flushing the journal put
  // its name on disk with it.
  int SyncJournalName() override { return 0; }

  // A link or another reparse point in its place is opened as itself and
  // refused, never followed; so is a file of more than one name.
  Opened<File> OpenJournal() override {
    platform::UniqueHandle handle(
        CreateFileW(journal_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!handle) {
      const int error = Failure();
      return {nullptr, error == ERROR_FILE_NOT_FOUND ? 0 : error};
    }
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(handle.get(), &information)) return {nullptr, Failure()};
    if ((information.dwFileAttributes &
         (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0 ||
        information.nNumberOfLinks != 1 || GetFileType(handle.get()) != FILE_TYPE_DISK) {
      return {nullptr, kUntrustedJournal};
    }
    return {std::make_unique<HandleFile>(std::move(handle)), 0};
  }

  int RemoveJournal() override {
    if (DeleteFileW(journal_.c_str())) return 0;
    const int error = Failure();
    return error == ERROR_FILE_NOT_FOUND ? 0 : error;
  }

 private:
  // The held file through a handle of its own, with a position of its own.
  Opened<File> Reopen(DWORD access) {
    platform::UniqueHandle handle(ReOpenFile(held_->Native(), access, kDatabaseSharing, 0));
    if (!handle) return {nullptr, Failure()};
    return {std::make_unique<HandleFile>(std::move(handle)), 0};
  }

  // Makes the missing target empty and takes it as a place found anew
  // would: another save may make it first, or rename another file into it.
  int MakeAndHoldTarget() {
    platform::UniqueHandle made(CreateFileW(target_.c_str(), GENERIC_WRITE, kDatabaseSharing,
                                            nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!made) {
      const int error = Failure();
      if (error != ERROR_FILE_EXISTS) return error;
    }
    made.Reset();
    Opened<SavePlace> found = OpenSavePlace(typed_);
    if (found.error != 0) return found.error;
    auto& place = static_cast<WindowsSavePlace&>(*found.handle);
    if (!place.held_) return ERROR_FILE_NOT_FOUND;  // removed again at once
    held_ = std::move(place.held_);
    held_identity_ = place.held_identity_;
    by_rename_ = place.by_rename_;
    return 0;
  }

  // The target after a rename that failed: the very file that was held,
  // rather than one that another program put in its place meanwhile.
  int HoldTargetAgain() {
    platform::OthersWait wait = platform::OthersWait::ForLock();
    Opened<HandleFile> again = Hold(typed_, kHeldAccess, LockKind::kExclusive, temporary_, wait);
    if (again.error != 0) return again.error;
    FileIdentity identity;
    if (const int error = again.handle->Identify(identity)) return error;
    if (identity != held_identity_) return platform::kWaitGivenUp;
    held_ = std::move(again.handle);
    return 0;
  }

  std::wstring typed_;   // as the user named it
  std::wstring target_;  // as the system takes it
  std::wstring journal_;
  bool by_rename_;
  bool identity_refused_ = false;
  std::unique_ptr<HandleFile> held_;  // the target, locked; none before it exists
  FileIdentity held_identity_;
  GuardedSave guard_;
  platform::UniqueHandle keeper_;  // the temporary file; the target once renamed
  std::wstring temporary_;         // empty while there is none, or once renamed
};

// A save's place at `typed`: the file the name leads to, locked, and taken
// anew where another program renamed or removed it meanwhile, for as long as
// others keep doing so, up to kLockLimit after the first time: a save into
// a file that no name leads to would be lost. A missing file is made anew.
Opened<SavePlace> OpenSavePlace(const std::wstring& typed) {
  const std::wstring target = SystemPath(typed);
  if (const int error = CheckReplaceable(target)) return {nullptr, error};
  platform::OthersWait lock_wait = platform::OthersWait::ForLock();
  std::optional<platform::OthersWait> replacements;  // since the first
  for (;;) {
    Opened<HandleFile> held = Hold(typed, kHeldAccess, LockKind::kExclusive, {}, lock_wait);
    if (held.error == ERROR_FILE_NOT_FOUND) {
      return {std::make_unique<WindowsSavePlace>(typed, nullptr, FileIdentity{}), 0};
    }
    if (held.error != 0) return {nullptr, held.error};
    FileIdentity identity, named;
    if (const int error = held.handle->Identify(identity)) return {nullptr, error};
    if (IdentifyNamed(target, named) == 0 && named == identity) {
      return {std::make_unique<WindowsSavePlace>(typed, std::move(held.handle), identity), 0};
    }
    if (!replacements) {
      replacements.emplace(platform::kLockLimit);
    } else if (replacements->Over()) {
      return {nullptr, platform::kWaitGivenUp};
    }
  }
}

// A load holds its file with a shared lock: saves wait for it, other loads
// do not.
Opened<File> OpenToHold(std::u16string_view path, DWORD access) {
  const std::optional<std::wstring> typed = TypedPath(path);
  if (!typed) return {nullptr, ERROR_INVALID_NAME};
  platform::OthersWait wait = platform::OthersWait::ForLock();
  auto [file, error] = Hold(*typed, access, LockKind::kShared, {}, wait);
  return {std::move(file), error};
}

}  // namespace

struct SystemFileSystem::Names {};

// Files are named in UTF-16 here, so no name encoding is needed.
SystemFileSystem::SystemFileSystem(std::string_view) : names_(std::make_unique<Names>()) {
  // A save must not be cut in two by the console closing, nor leave its
  // temporary file behind.
  WatchConsoleEvents();
}

SystemFileSystem::~SystemFileSystem() = default;

// The system refuses write access to a folder; a device such as NUL or a
// pipe opens, but holds no database.
Opened<File> SystemFileSystem::OpenForUpdate(std::u16string_view path) const {
  return OpenToHold(path, GENERIC_READ | GENERIC_WRITE);
}

Opened<File> SystemFileSystem::OpenToLoad(std::u16string_view path) const {
  return OpenToHold(path, GENERIC_READ);
}

// Others may go on writing a file that is read: it is read once, start to end.
Opened<File> SystemFileSystem::OpenForReading(std::u16string_view path) const {
  return OpenNamed(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
}

// Other programs may read a report while it is written, but not write it.
Opened<File> SystemFileSystem::OpenForWriting(std::u16string_view path) const {
  return OpenNamed(path, GENERIC_WRITE, FILE_SHARE_READ, OPEN_ALWAYS);
}

int SystemFileSystem::Identify(std::u16string_view path, FileIdentity& identity) const {
  const std::optional<std::wstring> native = NativePath(path);
  if (!native) return ERROR_INVALID_NAME;
  return IdentifyNamed(*native, identity);
}

int SystemFileSystem::Stamp(std::u16string_view path, FileStamp& stamp) const {
  const std::optional<std::wstring> native = NativePath(path);
  if (!native) return ERROR_INVALID_NAME;
  const platform::UniqueHandle handle(OpenForInformation(*native));
  if (!handle) return Failure();
  BY_HANDLE_FILE_INFORMATION information;
  if (!GetFileInformationByHandle(handle.get(), &information)) return Failure();
  stamp.identity = {information.dwVolumeSerialNumber,
                    (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow};
  stamp.size = (std::uint64_t{information.nFileSizeHigh} << 32) | information.nFileSizeLow;
  stamp.modified =
      static_cast<std::int64_t>((std::uint64_t{information.ftLastWriteTime.dwHighDateTime} << 32) |
                                information.ftLastWriteTime.dwLowDateTime);
  return 0;
}

int SystemFileSystem::FindJournal(std::u16string_view path, bool& left) const {
  const std::optional<std::wstring> typed = TypedPath(path);
  if (!typed) return ERROR_INVALID_NAME;
  const std::wstring journal = JournalPath(*typed);
  left = GetFileAttributesW(journal.c_str()) != INVALID_FILE_ATTRIBUTES;
  if (left) return 0;
  const int error = Failure();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
                 error == ERROR_FILENAME_EXCED_RANGE
             ? 0
             : error;
}

Opened<SavePlace> SystemFileSystem::FindSavePlace(std::u16string_view path) const {
  const std::optional<std::wstring> typed = TypedPath(path);
  if (!typed) return {nullptr, ERROR_INVALID_NAME};
  return OpenSavePlace(*typed);
}

}  // namespace tarvila::files

#include <windows.h>

#include <optional>

#include "platform/files.h"
#include "platform/handles_windows.h"

namespace tarvila::platform {

namespace {

int Failure() {
  return static_cast<int>(GetLastError());
}

int CloseQuietly(HANDLE& handle) {
  const int error = CloseHandle(handle) ? 0 : Failure();
  handle = INVALID_HANDLE_VALUE;
  return error;
}

class HandleFile final : public File {
 public:
  explicit HandleFile(HANDLE handle) : handle_(handle) {}
  ~HandleFile() override {
    if (handle_ != INVALID_HANDLE_VALUE) CloseQuietly(handle_);
  }

  ReadResult Read(char* buffer, std::size_t capacity) override {
    return ReadSome(handle_, buffer, capacity);
  }
  int Write(const char* bytes, std::size_t size) override { return WriteAll(handle_, bytes, size); }
  bool IsTerminal() const override { return false; }

  int Size(std::uint64_t& size) const override {
    size = 0;
    if (GetFileType(handle_) != FILE_TYPE_DISK) return 0;
    LARGE_INTEGER bytes;
    if (!GetFileSizeEx(handle_, &bytes)) return Failure();
    size = static_cast<std::uint64_t>(bytes.QuadPart);
    return 0;
  }
  int Reserve(std::uint64_t size) override;
  int Truncate(std::uint64_t size) override;
  int Sync() override { return FlushFileBuffers(handle_) ? 0 : Failure(); }
  int Close() override { return CloseQuietly(handle_); }
  int Identify(FileIdentity& identity) const override;

 private:
  // Moves the end of the file to `size`; the position stays where it was, as
  // the next write must go there.
  int SetEnd(std::uint64_t size);

  HANDLE handle_;
};

int HandleFile::SetEnd(std::uint64_t size) {
  LARGE_INTEGER current{}, end{};
  end.QuadPart = static_cast<LONGLONG>(size);
  if (!SetFilePointerEx(handle_, LARGE_INTEGER{}, &current, FILE_CURRENT) ||
      !SetFilePointerEx(handle_, end, nullptr, FILE_BEGIN) || !SetEndOfFile(handle_) ||
      !SetFilePointerEx(handle_, current, nullptr, FILE_BEGIN)) {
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
  if (GetFileType(handle_) != FILE_TYPE_DISK || size <= current) return 0;
  FILE_ALLOCATION_INFO allocation;
  allocation.AllocationSize.QuadPart = static_cast<LONGLONG>(size);
  if (SetFileInformationByHandle(handle_, FileAllocationInfo, &allocation, sizeof allocation)) {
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
  return IdentifyHandle(handle_, identity);
}

int HandleFile::Truncate(std::uint64_t size) {
  if (GetFileType(handle_) != FILE_TYPE_DISK) return 0;
  return SetEnd(size);
}

std::optional<std::wstring> NativePath(std::u16string_view path) {
  // A name with a NUL character in it would name another file.
  if (path.find(u'\0') != std::u16string_view::npos) return std::nullopt;
  return std::wstring(path.begin(), path.end());
}

std::wstring FolderOf(const std::wstring& path) {
  const std::size_t separator = path.find_last_of(L"\\/:");
  if (separator == std::wstring::npos) return L".";
  return path.substr(0, separator + 1);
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
// refuses it when it is read-only, or no file on a disk where it must be one.
Opened<File> OpenHandle(const std::wstring& path, DWORD access, DWORD sharing, DWORD disposition,
                        bool disk_file_only = false) {
  const HANDLE handle = CreateFileW(path.c_str(), access, sharing, nullptr, disposition,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return {nullptr, Failure()};
  auto file = std::make_unique<HandleFile>(handle);
  if (disk_file_only && GetFileType(handle) != FILE_TYPE_DISK) {
    return {nullptr, ERROR_INVALID_FUNCTION};
  }
  if (const int error = RefuseReadOnly(handle)) return {nullptr, error};
  return {std::move(file), 0};
}

Opened<File> OpenNamed(std::u16string_view path, DWORD access, DWORD sharing, DWORD disposition,
                       bool disk_file_only = false) {
  const std::optional<std::wstring> native = NativePath(path);
  if (!native) return {nullptr, ERROR_INVALID_NAME};
  return OpenHandle(*native, access, sharing, disposition, disk_file_only);
}

// Other programs may read and write the database file while it is open.
constexpr DWORD kDatabaseSharing = FILE_SHARE_READ | FILE_SHARE_WRITE;

// A second name of the file would keep the old content after a move.
bool HasOtherNames(const std::wstring& path) {
  const HANDLE handle =
      CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION information;
  const bool linked =
      GetFileInformationByHandle(handle, &information) && information.nNumberOfLinks > 1;
  CloseHandle(handle);
  return linked;
}

class WindowsSavePlace final : public SavePlace {
 public:
  explicit WindowsSavePlace(std::wstring target)
      : target_(std::move(target)), by_rename_(!HasOtherNames(target_)) {}
  ~WindowsSavePlace() override { RemoveTemporary(); }

  bool ByRename() const override { return by_rename_; }

  Opened<File> CreateTemporary() override {
    wchar_t temporary[MAX_PATH];
    // Creates the temporary file, empty, under a name no other file has.
    if (GetTempFileNameW(FolderOf(target_).c_str(), L"tar", 0, temporary) == 0) {
      return {nullptr, Failure()};
    }
    temporary_ = temporary;
    return OpenHandle(temporary_, GENERIC_WRITE, kDatabaseSharing, TRUNCATE_EXISTING);
  }

  int RenameOverTarget() override {
    // Write-through: the call returns only once the move is on disk.
    if (!MoveFileExW(temporary_.c_str(), target_.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return Failure();
    }
    temporary_.clear();
    return 0;
  }

  // Another program holding the file open refuses the move, but may still
  // let it be written; a folder may refuse new files.
  bool RefusedByPlace(int error) const override {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED ||
           error == ERROR_NOT_SAME_DEVICE;
  }

  void RemoveTemporary() override {
    if (!temporary_.empty()) DeleteFileW(temporary_.c_str());
    temporary_.clear();
  }

  // The move was written through already.
  int SyncFolder() override { return 0; }

  Opened<File> OpenTarget() override {
    return OpenHandle(target_, GENERIC_WRITE, kDatabaseSharing, OPEN_ALWAYS);
  }

 private:
  std::wstring target_;
  bool by_rename_;
  std::wstring temporary_;  // empty while there is none
};

}  // namespace

struct SystemFileSystem::Names {};

// Files are named in UTF-16 here, so no name encoding is needed.
SystemFileSystem::SystemFileSystem(std::string_view) : names_(std::make_unique<Names>()) {}

SystemFileSystem::~SystemFileSystem() = default;

// The system refuses write access to a folder; a device such as NUL or a
// pipe opens, but holds no database.
Opened<File> SystemFileSystem::OpenForUpdate(std::u16string_view path) const {
  return OpenNamed(path, GENERIC_READ | GENERIC_WRITE, kDatabaseSharing, OPEN_EXISTING,
                   kDiskFileOnly);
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
  // No access is asked for: only the file's information is read.
  const HANDLE handle =
      CreateFileW(native->c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return Failure();
  const int error = IdentifyHandle(handle, identity);
  CloseHandle(handle);
  return error;
}

Opened<SavePlace> SystemFileSystem::FindSavePlace(std::u16string_view path) const {
  std::optional<std::wstring> target = NativePath(path);
  if (!target) return {nullptr, ERROR_INVALID_NAME};
  if (const int error = CheckReplaceable(*target)) return {nullptr, error};
  return {std::make_unique<WindowsSavePlace>(std::move(*target)), 0};
}

}  // namespace tarvila::platform

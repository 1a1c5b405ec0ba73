#include <windows.h>

#include <algorithm>
#include <optional>

#include "platform/files.h"

namespace tarvila::platform {

namespace {

// One call moves at most this much, as ReadFile and WriteFile count in DWORDs.
constexpr std::size_t kMostPerCall = 1 << 30;

int Failure() {
  return static_cast<int>(GetLastError());
}

int WriteAll(HANDLE handle, const char* bytes, std::size_t size) {
  while (size > 0) {
    DWORD count = 0;
    const DWORD wanted = static_cast<DWORD>(std::min(size, kMostPerCall));
    if (!WriteFile(handle, bytes, wanted, &count, nullptr)) return Failure();
    bytes += count;
    size -= count;
  }
  return 0;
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
    DWORD count = 0;
    const DWORD wanted = static_cast<DWORD>(std::min(capacity, kMostPerCall));
    if (!ReadFile(handle_, buffer, wanted, &count, nullptr)) return {0, Failure()};
    return {count, 0};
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
  int Close() override { return CloseQuietly(handle_); }

 private:
  HANDLE handle_;
};

// The new content lives in a temporary file beside the target until Commit
// moves it over the target, which the system does in one step.
class MovingReplacement final : public Replacement {
 public:
  MovingReplacement(HANDLE handle, std::wstring temporary, std::wstring target)
      : handle_(handle), temporary_(std::move(temporary)), target_(std::move(target)) {}
  ~MovingReplacement() override {
    if (handle_ != INVALID_HANDLE_VALUE) CloseQuietly(handle_);
    if (!committed_) DeleteFileW(temporary_.c_str());
  }

  int Write(const char* bytes, std::size_t size) override { return WriteAll(handle_, bytes, size); }
  bool IsTerminal() const override { return false; }

  int Commit() override {
    if (!FlushFileBuffers(handle_)) return Failure();
    if (const int error = CloseQuietly(handle_)) return error;
    // Write-through: the call returns only once the move is on disk.
    if (!MoveFileExW(temporary_.c_str(), target_.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return Failure();
    }
    committed_ = true;
    return 0;
  }

 private:
  HANDLE handle_;
  std::wstring temporary_;
  std::wstring target_;
  bool committed_ = false;
};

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

// Opens an existing file, or creates one where `disposition` says so; an
// existing one is emptied only after the read-only check, so a refused file
// keeps its content.
Opened<File> OpenHandle(std::u16string_view path, DWORD access, DWORD sharing, DWORD disposition,
                        bool empty) {
  const std::optional<std::wstring> native = NativePath(path);
  if (!native) return {nullptr, ERROR_INVALID_NAME};
  const HANDLE handle = CreateFileW(native->c_str(), access, sharing, nullptr, disposition,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return {nullptr, Failure()};
  auto file = std::make_unique<HandleFile>(handle);
  if (const int error = RefuseReadOnly(handle)) return {nullptr, error};
  if (empty && GetFileType(handle) == FILE_TYPE_DISK && !SetEndOfFile(handle)) {
    return {nullptr, Failure()};
  }
  return {std::move(file), 0};
}

}  // namespace

struct FileSystem::Names {};

// Files are named in UTF-16 here, so no name encoding is needed.
FileSystem::FileSystem(std::string_view) : names_(std::make_unique<Names>()) {}

FileSystem::~FileSystem() = default;

// Other programs may read and write the database file while it is open. The
// system refuses write access to a folder.
Opened<File> FileSystem::OpenForUpdate(std::u16string_view path) const {
  return OpenHandle(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    OPEN_EXISTING, false);
}

// Other programs may read a report while it is written, but not write it.
Opened<File> FileSystem::CreateForWriting(std::u16string_view path) const {
  return OpenHandle(path, GENERIC_WRITE, FILE_SHARE_READ, OPEN_ALWAYS, true);
}

Opened<Replacement> FileSystem::BeginReplacement(std::u16string_view path) const {
  const std::optional<std::wstring> target = NativePath(path);
  if (!target) return {nullptr, ERROR_INVALID_NAME};
  if (const int error = CheckReplaceable(*target)) return {nullptr, error};
  wchar_t temporary[MAX_PATH];
  // Creates the temporary file, empty, under a name no other file has.
  if (GetTempFileNameW(FolderOf(*target).c_str(), L"tar", 0, temporary) == 0) {
    return {nullptr, Failure()};
  }
  const HANDLE handle = CreateFileW(temporary, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const int error = Failure();
    DeleteFileW(temporary);
    return {nullptr, error};
  }
  return {std::make_unique<MovingReplacement>(handle, temporary, *target), 0};
}

}  // namespace tarvila::platform

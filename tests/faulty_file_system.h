// A file system for tests that makes a chosen operation fail: the Nth
// operation of a kind fails with a given error and is not done, and every
// other one reaches the real files. Counting the operations of a run without
// failures tells a test every point at which a run can fail.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "files/files.h"

namespace tarvila::test {

enum class FileOperation {
  kOpen,  // of a file to read or write, or of a new temporary file or journal
  kRead,
  kWrite,
  kReserve,
  kTruncate,
  kSeek,
  kSync,
  kClose,
  kRename,
  kRemove,      // of a journal
  kFolderSync,  // after a rename, or of a journal's name
};

inline constexpr std::array kFileOperations = {
    FileOperation::kOpen,    FileOperation::kRead,       FileOperation::kWrite,
    FileOperation::kReserve, FileOperation::kTruncate,   FileOperation::kSeek,
    FileOperation::kSync,    FileOperation::kClose,      FileOperation::kRename,
    FileOperation::kRemove,  FileOperation::kFolderSync,
};

const char* NameOf(FileOperation kind);

class FaultyFileSystem final : public files::FileSystem {
 public:
  // A relative path is taken inside `folder`, as the program takes it inside
  // its working folder.
  FaultyFileSystem(const files::FileSystem& files, std::string folder);
  ~FaultyFileSystem() override;

  // The `number`th operation of `kind`, counting from 1 since the file system
  // was made, fails with `error`. The first failure set for an operation wins.
  void FailAt(FileOperation kind, int number, int error);
  // How many operations of `kind` were attempted, failed ones included.
  int Count(FileOperation kind) const;
  // Just before the `number`th operation of any kind, counting from 1,
  // `action` runs, such as one that ends the process there; the operation
  // then goes on as it would have.
  void RunBefore(int number, std::function<void()> action);
  // The kinds of the operations attempted, in their order.
  const std::vector<FileOperation>& Operations() const;

  files::Opened<files::File> OpenForUpdate(std::u16string_view path) const override;
  files::Opened<files::File> OpenToLoad(std::u16string_view path) const override;
  files::Opened<files::File> OpenForReading(std::u16string_view path) const override;
  files::Opened<files::File> OpenForWriting(std::u16string_view path) const override;
  files::Opened<files::SavePlace> FindSavePlace(std::u16string_view path) const override;
  int FindJournal(std::u16string_view path, bool& left) const override;
  int Identify(std::u16string_view path, files::FileIdentity& identity) const override;
  int Stamp(std::u16string_view path, files::FileStamp& stamp) const override;

  struct Faults;

 private:
  std::u16string Rooted(std::u16string_view path) const;

  const files::FileSystem& files_;
  std::u16string folder_;
  // Shared with the files and places handed out, which may outlive a call.
  std::shared_ptr<Faults> faults_;
};

}  // namespace tarvila::test

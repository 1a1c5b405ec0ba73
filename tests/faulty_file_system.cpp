/*
 * Puts a counting layer in front of a real file system: a counted operation first asks a shared
 * Faults record whether it is to fail, and reaches the real files only if not. Opening goes
 * through OpenUnlessFailing(), which wraps the real file in a FaultyFile; FindSavePlace() hands
 * out a FaultyPlace, whose files are wrapped in the same way. They all share one record, so
 * numbers run on across files and places instead of starting again for each. A failure or an
 * action must be set before its operation is attempted.
 */
#include "faulty_file_system.h"

#include <utility>

namespace tarvila::test {

using files::File;
using files::Opened;
using files::SavePlace;

// Two numberings run side by side: `counts` numbers operations within their kind, for FailAt(),
// and the length of `sequence` numbers them across kinds, for RunBefore(). After open, write,
// write, the second write is number 2 of kWrite but operation 3 overall.
struct FaultyFileSystem::Faults {
  struct Failure {
    FileOperation kind;
    int number;
    int error;
  };
  std::map<FileOperation, int> counts;
  std::vector<FileOperation> sequence;
  std::vector<Failure> failures;
  std::map<int, std::function<void()>> actions;

  // Counts the operation; its error when it is to fail, else 0.
  int Attempt(FileOperation kind) {
    // Recorded before the lookup, so that the length is this operation's own number, counting from
    // 1.
    sequence.push_back(kind);
    const auto action = actions.find(static_cast<int>(sequence.size()));
    // The action runs before the count and the search below: Count() called in it leaves this
    // operation out, while a failure it sets can still hit this operation.
    if (action != actions.end()) action->second();
    // Failed attempts use up a number too: with kRename 1 set to fail, a second rename is number 2
    // and goes through.
    const int number = ++counts[kind];
    for (const Failure& failure : failures) {
      // An error of 0 reads as success to the callers, and still hides a later failure set for the
      // same operation.
      if (failure.kind == kind && failure.number == number) return failure.error;
    }
    return 0;
  }
};

namespace {

using Faults = FaultyFileSystem::Faults;

// Owns the real file. Dropping it without Close() destroys that file but counts no kClose.
class FaultyFile final : public File {
 public:
  FaultyFile(std::unique_ptr<File> file, std::shared_ptr<Faults> faults)
      : file_(std::move(file)), faults_(std::move(faults)) {}

  ReadResult Read(char* buffer, std::size_t capacity) override {
    if (const int error = faults_->Attempt(FileOperation::kRead)) return {0, error};
    return file_->Read(buffer, capacity);
  }
  int Write(const char* bytes, std::size_t size) override {
    // A failing write passes on none of its bytes; a partly done write is not imitated.
    if (const int error = faults_->Attempt(FileOperation::kWrite)) return error;
    return file_->Write(bytes, size);
  }
  bool IsTerminal() const override {
    return static_cast<const platform::ByteSink&>(*file_).IsTerminal();
  }
  // Queries such as this one are not counted, so they neither fail on request nor shift the
  // numbers of other operations.
  int Size(std::uint64_t& size) const override { return file_->Size(size); }
  int Reserve(std::uint64_t size) override {
    if (const int error = faults_->Attempt(FileOperation::kReserve)) return error;
    return file_->Reserve(size);
  }
  int Truncate(std::uint64_t size) override {
    if (const int error = faults_->Attempt(FileOperation::kTruncate)) return error;
    return file_->Truncate(size);
  }
  int Seek(std::uint64_t position) override {
    if (const int error = faults_->Attempt(FileOperation::kSeek)) return error;
    return file_->Seek(position);
  }
  int Sync() override {
    if (const int error = faults_->Attempt(FileOperation::kSync)) return error;
    return file_->Sync();
  }
  // A failing close has still closed the file, as the system's does.
  int Close() override {
    const int error = faults_->Attempt(FileOperation::kClose);
    const int closed = file_->Close();
    // The chosen error hides the real result of closing; without one, the real result is passed
    // on.
    return error != 0 ? error : closed;
  }
  int Identify(files::FileIdentity& identity) const override { return file_->Identify(identity); }

 private:
  std::unique_ptr<File> file_;
  std::shared_ptr<Faults> faults_;
};

// The opening comes as a function so that a failing one never runs, and so creates no file.
// `faults` and `shared` are the same record: one to count in now, the other for the new file to
// keep.
Opened<File> OpenUnlessFailing(Faults& faults, const std::shared_ptr<Faults>& shared,
                               const std::function<Opened<File>()>& open) {
  if (const int error = faults.Attempt(FileOperation::kOpen)) return {nullptr, error};
  Opened<File> opened = open();
  // A real failure to open keeps its empty handle, since FaultyFile uses its file without checking
  // for null.
  if (opened.handle) opened.handle = std::make_unique<FaultyFile>(std::move(opened.handle), shared);
  return opened;
}

class FaultyPlace final : public SavePlace {
 public:
  FaultyPlace(std::unique_ptr<SavePlace> place, std::shared_ptr<Faults> faults)
      : place_(std::move(place)), faults_(std::move(faults)) {}

  bool ByRename() const override { return place_->ByRename(); }
  Opened<File> CreateTemporary() override {
    return OpenUnlessFailing(*faults_, faults_, [&] { return place_->CreateTemporary(); });
  }
  int RenameOverTarget() override {
    if (const int error = faults_->Attempt(FileOperation::kRename)) return error;
    return place_->RenameOverTarget();
  }
  // The real place judges chosen errors as well, so the code given to FailAt() steers the save:
  // the tests expect EBUSY to lead to writing in place and EIO to fail the save.
  bool RefusedByPlace(int error) const override { return place_->RefusedByPlace(error); }
  // Returns nothing, so there is no way to report a failure here, and it is not counted.
  void RemoveTemporary() override { place_->RemoveTemporary(); }
  int SyncFolder() override {
    if (const int error = faults_->Attempt(FileOperation::kFolderSync)) return error;
    return place_->SyncFolder();
  }
  Opened<File> OpenTarget() override {
    return OpenUnlessFailing(*faults_, faults_, [&] { return place_->OpenTarget(); });
  }
  Opened<File> OpenContent() override {
    return OpenUnlessFailing(*faults_, faults_, [&] { return place_->OpenContent(); });
  }
  bool TargetExists() const override { return place_->TargetExists(); }
  Opened<File> CreateJournal() override {
    return OpenUnlessFailing(*faults_, faults_, [&] { return place_->CreateJournal(); });
  }
  bool JournalRefusedByPlace(int error) const override {
    return place_->JournalRefusedByPlace(error);
  }
  int SyncJournalName() override {
    // Shares its numbers with SyncFolder(), as both count as kFolderSync.
    if (const int error = faults_->Attempt(FileOperation::kFolderSync)) return error;
    return place_->SyncJournalName();
  }
  Opened<File> OpenJournal() override {
    return OpenUnlessFailing(*faults_, faults_, [&] { return place_->OpenJournal(); });
  }
  int RemoveJournal() override {
    // When this fails, the journal stays on the disk.
    if (const int error = faults_->Attempt(FileOperation::kRemove)) return error;
    return place_->RemoveJournal();
  }

 private:
  std::unique_ptr<SavePlace> place_;
  std::shared_ptr<Faults> faults_;
};

}  // namespace

// A new kind needs a name here and an entry in kFileOperations, or the tests that loop over that
// array will not try it.
const char* NameOf(FileOperation kind) {
  switch (kind) {
    case FileOperation::kOpen:
      return "open";
    case FileOperation::kRead:
      return "read";
    case FileOperation::kWrite:
      return "write";
    case FileOperation::kReserve:
      return "reserve";
    case FileOperation::kTruncate:
      return "truncate";
    case FileOperation::kSeek:
      return "seek";
    case FileOperation::kSync:
      return "sync";
    case FileOperation::kClose:
      return "close";
    case FileOperation::kRename:
      return "rename";
    case FileOperation::kRemove:
      return "remove";
    case FileOperation::kFolderSync:
      return "folder sync";
  }
  return "?";
}

// `files` is kept by reference and must outlive this object. Each char of `folder` becomes one
// char16_t without decoding.
FaultyFileSystem::FaultyFileSystem(const files::FileSystem& files, std::string folder)
    : files_(files), folder_(folder.begin(), folder.end()), faults_(std::make_shared<Faults>()) {}

FaultyFileSystem::~FaultyFileSystem() = default;

void FaultyFileSystem::FailAt(FileOperation kind, int number, int error) {
  faults_->failures.push_back({kind, number, error});
}

int FaultyFileSystem::Count(FileOperation kind) const {
  const auto found = faults_->counts.find(kind);
  return found == faults_->counts.end() ? 0 : found->second;
}

void FaultyFileSystem::RunBefore(int number, std::function<void()> action) {
  // A later action for the same number replaces the earlier one, unlike failures, where the first
  // wins. A number the run never reaches does nothing.
  faults_->actions[number] = std::move(action);
}

const std::vector<FileOperation>& FaultyFileSystem::Operations() const {
  // This is the live list: later operations lengthen it and may invalidate iterators into it.
  return faults_->sequence;
}

std::u16string FaultyFileSystem::Rooted(std::u16string_view path) const {
  // With the folder "/tmp/t", "City.dat" becomes "/tmp/t/City.dat", while "/a/City.dat" stays as
  // it is.
  if (path.starts_with(u'/')) return std::u16string(path);
  return folder_ + u'/' + std::u16string(path);
}

// Const, yet it counts: the record lies behind a pointer, which constness does not reach through.
Opened<File> FaultyFileSystem::OpenForUpdate(std::u16string_view path) const {
  return OpenUnlessFailing(*faults_, faults_, [&] { return files_.OpenForUpdate(Rooted(path)); });
}

Opened<File> FaultyFileSystem::OpenToLoad(std::u16string_view path) const {
  return OpenUnlessFailing(*faults_, faults_, [&] { return files_.OpenToLoad(Rooted(path)); });
}

Opened<File> FaultyFileSystem::OpenForReading(std::u16string_view path) const {
  return OpenUnlessFailing(*faults_, faults_, [&] { return files_.OpenForReading(Rooted(path)); });
}

Opened<File> FaultyFileSystem::OpenForWriting(std::u16string_view path) const {
  return OpenUnlessFailing(*faults_, faults_, [&] { return files_.OpenForWriting(Rooted(path)); });
}

int FaultyFileSystem::Identify(std::u16string_view path, files::FileIdentity& identity) const {
  return files_.Identify(Rooted(path), identity);
}

int FaultyFileSystem::Stamp(std::u16string_view path, files::FileStamp& stamp) const {
  return files_.Stamp(Rooted(path), stamp);
}

int FaultyFileSystem::FindJournal(std::u16string_view path, bool& left) const {
  return files_.FindJournal(Rooted(path), left);
}

// Finding the place is not counted; only what is then done through it can be made to fail.
Opened<SavePlace> FaultyFileSystem::FindSavePlace(std::u16string_view path) const {
  Opened<SavePlace> found = files_.FindSavePlace(Rooted(path));
  if (found.handle) found.handle = std::make_unique<FaultyPlace>(std::move(found.handle), faults_);
  return found;
}

}  // namespace tarvila::test

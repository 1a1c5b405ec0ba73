// Files named by a path, as byte channels like the standard streams. Every
// operation reports a failure by the system's native error code (0 for
// success) and raises nothing; the storage layer decides what a failure means.
//
// A file that is marked read-only may be neither opened for writing nor
// replaced, whoever runs the program.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/streams.h"

namespace tarvila::files {

// Which file an open file or a path is, whatever names lead to it.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t file = 0;
  bool operator==(const FileIdentity&) const = default;
};

// An open file. Dropping it unclosed closes it quietly; Close() reports.
class File : public platform::ByteSource, public platform::ByteSink {
 public:
  // Its size in bytes; 0 for what is not a regular file.
  virtual int Size(std::uint64_t& size) const = 0;
  // Takes room on disk for `size` bytes of a regular file now, so that a full
  // disk shows before anything is overwritten. The content stays as it was;
  // where the system cannot take room without it, the file grows to `size`.
  virtual int Reserve(std::uint64_t size) = 0;
  // Cuts a regular file to `size` bytes; anything else is left as it is. The
  // position stays where it was.
  virtual int Truncate(std::uint64_t size) = 0;
  // Moves the position of a regular file, where the next read or write
  // begins, to `position` bytes from its start.
  virtual int Seek(std::uint64_t position) = 0;
  // Puts everything written so far on disk.
  virtual int Sync() = 0;
  // Closes the file, reporting what the system reports.
  virtual int Close() = 0;
  // Which file this is.
  virtual int Identify(FileIdentity& identity) const = 0;
};

// Which file a path names and when it was last written: a file that another
// program wrote since has another stamp, though one rewritten at the same
// size within the same tick of the file system's clock may not.
struct FileStamp {
  FileIdentity identity;
  std::uint64_t size = 0;
  std::int64_t modified = 0;  // in the system's own units
  bool operator==(const FileStamp&) const = default;
};

template <typename Handle>
struct Opened {
  std::unique_ptr<Handle> handle;  // empty on failure
  int error = 0;
};

// What the name of a file's journal adds to the file's own name: the journal
// of "City.dat" is "City.dat-journal", in the same folder.
inline constexpr char kJournalSuffix[] = "-journal";

// The native code with which SavePlace::OpenJournal refuses a journal that
// it must not trust.
extern const int kUntrustedJournal;

// The native code with which a wait for another program's lock on a file
// ends: its limit reached, or the interrupt key.
extern const int kLockWaitGivenUp;

// The file a save puts its content in, examined before anything is written:
// the file that opening the path finds, through a symbolic link only where
// the system lets this process follow it. A new file renamed into its place
// replaces it in one step; writing it in place keeps what a rename could not
// (owner, group, links, a mount on it, attributes that cannot be copied).
// While the place exists it holds the file locked against other saves and
// loads, where the file system offers locks, so that two saves at once leave
// one whole content or the other.
class SavePlace {
 public:
  // Dropping the place removes a temporary file that was not renamed.
  virtual ~SavePlace() = default;

  // Whether a file renamed into the place can keep everything the old file
  // had; true for a file that does not exist yet.
  virtual bool ByRename() const = 0;
  // An empty temporary file beside the target, with its owner, group,
  // permissions and extended attributes (those of any new file where there
  // is no target yet). Until it is renamed or removed, a signal that ends
  // the process removes it first.
  virtual Opened<File> CreateTemporary() = 0;
  // Moves the closed temporary file over the target in one step.
  virtual int RenameOverTarget() = 0;
  // Whether making the temporary file or renaming it failed with `error`
  // because the place refused it (a mount on the file, another device, the
  // folder's rules, a program holding the file), so that the content may
  // still be written in place.
  virtual bool RefusedByPlace(int error) const = 0;
  // Removes the temporary file, quietly.
  virtual void RemoveTemporary() = 0;
  // Puts the rename itself on disk.
  virtual int SyncFolder() = 0;
  // The target, opened for writing in place, its content kept until written
  // over: the very file the place found; created where there was none.
  virtual Opened<File> OpenTarget() = 0;
  // The target's content as it is now, opened for reading: the very file the
  // place holds, so that a save built on what it read loses nothing another
  // save put there meanwhile. Where there is no file yet, an empty one is
  // made and held as the target from then on, so that a second such save
  // waits for this one as for any other.
  virtual Opened<File> OpenContent() = 0;
  // Whether the target exists, as the place holds it: a file that another
  // program made after the place was found is none of this save's.
  virtual bool TargetExists() const = 0;

  // The target's journal keeps what a write in place is about to overwrite,
  // beside the file the save writes (for a symbolic link, the file it leads
  // to), named after it with kJournalSuffix.
  //
  // A new, empty journal for writing: refused where anything has that name
  // already, a link included, which is never followed. It gets the target's
  // owner and group where this process may give them (else the group alone),
  // and the target's permissions and extended attributes where they could
  // all be copied; until then it is its maker's alone. On Windows it takes
  // the target's access list where it can, and else keeps the one its folder
  // gives every new file there.
  virtual Opened<File> CreateJournal() = 0;
  // Whether making the journal failed with `error` because no journal can be
  // made beside the target at all: a folder this process may not change, a
  // file system that takes no new file, a name too long by the suffix.
  virtual bool JournalRefusedByPlace(int error) const = 0;
  // Puts the journal's name in its folder on disk.
  virtual int SyncJournalName() = 0;
  // The journal that a write in place left, for reading; no handle and 0
  // where there is none. Refused with kUntrustedJournal where it is no
  // regular file of one name (a link, say), or belongs to someone whom the
  // target's owner, group and permissions would not let write the target:
  // another's file must not become the target's content. Where there is no
  // target, whose it is does not matter: nothing will be put back from it.
  virtual Opened<File> OpenJournal() = 0;
  // Removes the journal, where there is one, and puts its removal on disk.
  virtual int RemoveJournal() = 0;
};

// The files the program works on. The session receives one, so that tests
// can make any of its operations fail.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // An existing regular file, for reading and writing; never creates one,
  // and refuses a folder, a device or a pipe. While it is open, a save of
  // the file waits for it, where the file system offers locks.
  virtual Opened<File> OpenForUpdate(std::u16string_view path) const = 0;
  // The same for reading only: a file the user may read but not write can
  // be read whole, and a save waits for it as for OpenForUpdate's.
  virtual Opened<File> OpenToLoad(std::u16string_view path) const = 0;
  // An existing regular file or pipe, for reading only; refuses a folder
  // or a device.
  virtual Opened<File> OpenForReading(std::u16string_view path) const = 0;
  // A file for writing, created where it does not exist; an existing file's
  // content stays until it is cut. A pipe that nobody reads is refused at
  // once rather than waited for.
  virtual Opened<File> OpenForWriting(std::u16string_view path) const = 0;
  // Which file the path names, following links.
  virtual int Identify(std::u16string_view path, FileIdentity& identity) const = 0;
  // The stamp of the file the path names, following links.
  virtual int Stamp(std::u16string_view path, FileStamp& stamp) const = 0;
  // Where a save to the regular file at `path`, which need not exist yet,
  // puts its content.
  virtual Opened<SavePlace> FindSavePlace(std::u16string_view path) const = 0;
  // Whether anything has the name of the journal of the file at `path` (see
  // SavePlace); `left` is false where nothing has.
  virtual int FindJournal(std::u16string_view path, bool& left) const = 0;
};

// The system's own files, for one thread at a time: the converter of names
// keeps its state between calls. A write past the limit on file size fails
// as on a full disk once PrepareProcess (platform/process.h) has run.
class SystemFileSystem final : public FileSystem {
 public:
  // `name_encoding`: the encoding of file names where the system names files
  // with bytes.
  explicit SystemFileSystem(std::string_view name_encoding);
  ~SystemFileSystem() override;
  SystemFileSystem(const SystemFileSystem&) = delete;
  SystemFileSystem& operator=(const SystemFileSystem&) = delete;

  Opened<File> OpenForUpdate(std::u16string_view path) const override;
  Opened<File> OpenToLoad(std::u16string_view path) const override;
  Opened<File> OpenForReading(std::u16string_view path) const override;
  Opened<File> OpenForWriting(std::u16string_view path) const override;
  Opened<SavePlace> FindSavePlace(std::u16string_view path) const override;
  int FindJournal(std::u16string_view path, bool& left) const override;
  int Identify(std::u16string_view path, FileIdentity& identity) const override;
  int Stamp(std::u16string_view path, FileStamp& stamp) const override;

 private:
  struct Names;
  std::unique_ptr<Names> names_;
};

}  // namespace tarvila::files

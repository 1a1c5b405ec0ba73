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

namespace tarvila::platform {

// An open file. Dropping it unclosed closes it quietly; Close() reports.
class File : public ByteSource, public ByteSink {
 public:
  // Its size in bytes; 0 for what is not a regular file.
  virtual int Size(std::uint64_t& size) const = 0;
  // Closes the file, reporting what the system reports.
  virtual int Close() = 0;
};

// A new content for a file that takes the old one's place only as a whole:
// until Commit() has succeeded the file stays exactly as it was (or absent).
// Dropping an uncommitted replacement throws its content away.
class Replacement : public ByteSink {
 public:
  // Puts the content written so far safely on disk, then in the file's place.
  // A failure to make that move itself safe on disk is reported too, though
  // the file then already holds the new content.
  virtual int Commit() = 0;
};

template <typename Handle>
struct Opened {
  std::unique_ptr<Handle> handle;  // empty on failure
  int error = 0;
};

class FileSystem {
 public:
  // `name_encoding`: the encoding of file names where the system names files
  // with bytes.
  explicit FileSystem(std::string_view name_encoding);
  ~FileSystem();
  FileSystem(const FileSystem&) = delete;
  FileSystem& operator=(const FileSystem&) = delete;

  // An existing file, for reading and writing; never creates one.
  Opened<File> OpenForUpdate(std::u16string_view path) const;
  // Creates the file, or empties an existing one, for writing.
  Opened<File> CreateForWriting(std::u16string_view path) const;
  // A replacement for the regular file at `path`, which need not exist yet.
  // The file keeps its permissions; a new one gets those of any new file.
  Opened<Replacement> BeginReplacement(std::u16string_view path) const;

 private:
  struct Names;
  std::unique_ptr<Names> names_;
};

}  // namespace tarvila::platform

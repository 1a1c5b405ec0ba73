#include "storage/file_replacement.h"

#include <algorithm>

#include "console/errors.h"
#include "storage/file_failures.h"

namespace tarvila {

namespace {

// Removes the temporary file, and raises the failure unless the place
// refused the new file, which may then still be written in place.
void AbandonRename(files::SavePlace& place, int error) {
  place.RemoveTemporary();
  if (!place.RefusedByPlace(error)) CheckFileOperation(error);
}

// Returns false when the place refused the new file or its rename, with the
// content still to be written.
bool ReplaceByRename(files::SavePlace& place, const ContentWriter& write) {
  const auto [file, error] = place.CreateTemporary();
  if (error != 0) {
    AbandonRename(place, error);
    return false;
  }
  write(*file);
  CheckFileOperation(file->Sync());
  CheckFileOperation(file->Close());
  if (const int rename_error = place.RenameOverTarget()) {
    AbandonRename(place, rename_error);
    return false;
  }
  CheckFileOperation(place.SyncFolder());
  return true;
}

// Passes on what comes after the first `skipped` bytes of what it is given.
class SinkAfter final : public platform::ByteSink {
 public:
  SinkAfter(platform::ByteSink& sink, std::uint64_t skipped) : sink_(sink), skipped_(skipped) {}

  int Write(const char* bytes, std::size_t size) override {
    const std::size_t skip = static_cast<std::size_t>(std::min<std::uint64_t>(skipped_, size));
    skipped_ -= skip;
    return skip == size ? 0 : sink_.Write(bytes + skip, size - skip);
  }
  bool IsTerminal() const override { return false; }

 private:
  platform::ByteSink& sink_;
  std::uint64_t skipped_;
};

}  // namespace

void WriteInPlaceFrom(files::File& target, std::uint64_t start, std::uint64_t size,
                      const ContentWriter& write) {
  std::uint64_t old_size = 0;
  CheckFileOperation(target.Size(old_size));
  CheckFileOperation(target.Reserve(size));
  try {
    // The handle may share its position with one that was written before.
    CheckFileOperation(target.Seek(start));
    SinkAfter rest(target, start);
    write(rest);
  } catch (const EInOutError&) {
    // Where the reservation had to grow the file, a write that failed at its
    // first byte would leave the old content followed by zeros.
    if (size > old_size) target.Truncate(old_size);
    throw;
  }
  // An old content longer than the new one would leave its end behind.
  CheckFileOperation(target.Truncate(size));
  CheckFileOperation(target.Sync());
  CheckFileOperation(target.Close());
}

void WriteInPlace(files::SavePlace& place, std::uint64_t size, const ContentWriter& write) {
  const auto [target, error] = place.OpenTarget();
  CheckFileOperation(error);
  WriteInPlaceFrom(*target, 0, size, write);
}

void ReplaceFileContent(const files::FileSystem& files, std::u16string_view path,
                        std::uint64_t size, const ContentWriter& write) {
  const auto [place, error] = files.FindSavePlace(path);
  CheckFileOperation(error);
  ReplaceFileContent(*place, size, write);
}

void ReplaceFileContent(files::SavePlace& place, std::uint64_t size, const ContentWriter& write,
                        const InPlaceWriter& in_place) {
  const auto known_size = [size] { return size; };
  ReplaceFileContent(place, known_size, write, in_place);
}

void ReplaceFileContent(files::SavePlace& place, const ContentSize& size,
                        const ContentWriter& write, const InPlaceWriter& in_place) {
  if (place.ByRename() && ReplaceByRename(place, write)) return;
  in_place(place, size(), write);
}

}  // namespace tarvila

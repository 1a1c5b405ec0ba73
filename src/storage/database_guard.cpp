/*
 * Compares file identities, by path or through an open file, to keep the database from being used
 * as another file; overwriting checks between opening and truncating.
 */
#include "storage/database_guard.h"

#include "console/errors.h"
#include "storage/file_failures.h"

namespace tarvila {

namespace {

[[noreturn]] void RefuseTheDatabase() {
  throw EInOutError(inout_code::kAccessDenied, u"это файл базы данных");
}

}  // namespace

void RefuseNamingTheDatabase(const files::FileSystem& files, std::u16string_view path,
                             std::u16string_view database_path) {
  files::FileIdentity database;
  files::FileIdentity target;
  if (files.Identify(database_path, database) == 0 && files.Identify(path, target) == 0 &&
      target == database) {
    RefuseTheDatabase();
  }
}

void RefuseWritingOverTheDatabase(const files::FileSystem& files, std::u16string_view database_path,
                                  const files::File& file) {
  files::FileIdentity database;
  if (files.Identify(database_path, database) != 0) return;  // no database to lose
  files::FileIdentity target;
  // Unlike a failed lookup by path, this raises: an open file that cannot be identified must not
  // pass as a different one.
  CheckFileOperation(file.Identify(target));
  if (target == database) RefuseTheDatabase();
}

void WriteOverFile(const files::FileSystem& files, std::u16string_view path,
                   std::u16string_view database_path,
                   const std::function<void(platform::ByteSink& file)>& write) {
  const auto [file, error] = files.OpenForWriting(path);
  CheckFileOperation(error);
  // Asks the open file, not the path, so the file compared is the very one truncated next.
  RefuseWritingOverTheDatabase(files, database_path, *file);
  CheckFileOperation(file->Truncate(0));
  write(*file);
  // Reached only if `write` returns; an error on closing raises too, with the old content already
  // gone.
  CheckFileOperation(file->Close());
}

}  // namespace tarvila

// The database file kept from the commands that write or read another file
// the user names: an export written over it would destroy the cities it was
// made from, and an import from it would replace its cities with
// themselves, or lose them where the file is damaged. The files are compared,
// not their names: a name reaches the database in many spellings and
// through links. Each refusal raises EInOutError "это файл базы данных".
#pragma once

#include <functional>
#include <string_view>

#include "files/files.h"
#include "platform/streams.h"

namespace tarvila {

// Raises when `path` leads to the database at `database_path`; a file that
// either name does not reach is none.
void RefuseNamingTheDatabase(const files::FileSystem& files, std::u16string_view path,
                             std::u16string_view database_path);

// Raises when `file`, opened to be written over or read from, is the
// database at `database_path` itself. Call it before anything is cut.
void RefuseWritingOverTheDatabase(const files::FileSystem& files, std::u16string_view database_path,
                                  const files::File& file);

// Writes over the file at `path`, made where it does not exist: opens it,
// refuses it where it is the database, empties it, has `write` write to it
// and closes it. Emptied only once opened and found to be another file, so
// that a refused file keeps its content. Raises EInOutError for a failure
// of the file, and lets one of `write` through.
void WriteOverFile(const files::FileSystem& files, std::u16string_view path,
                   std::u16string_view database_path,
                   const std::function<void(platform::ByteSink& file)>& write);

}  // namespace tarvila

// The folder a path names a file in, and what makes a change of the names
// in it last: a new file, a rename and a removal are made durable by a sync
// of the folder, not of the file.
#pragma once

#include <string>

namespace tarvila::files {

// The folder of the file at `path`: the path up to its last "/", "/" for a
// file at the root, and "." for a bare name.
std::string FolderOf(const std::string& path);

// Flushes the folder of the file at `path` to its disk, so that a file made,
// renamed or removed there stays so after a crash; returns 0, or the errno
// of the call that failed.
int SyncFolderOf(const std::string& path);

}  // namespace tarvila::files

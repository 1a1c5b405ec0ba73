// Where a save to a file named by its bytes puts its content, for the other
// files of this system's own that are saved the way City.dat is.
#pragma once

#include <string>

#include "files/files.h"

namespace tarvila::files {

// The place of a save to the regular file at `path`, as
// FileSystem::FindSavePlace finds it; refuses what is no regular file.
Opened<SavePlace> OpenSavePlace(const std::string& path);

}  // namespace tarvila::files

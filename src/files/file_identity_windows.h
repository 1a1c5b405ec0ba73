// What a file holds besides its content, that a new file renamed into its
// place must take over for the rename to lose nothing: the attributes a user
// sets (hidden, system, not indexed), its creation time, its owner, group and
// access control list, and its alternate data streams. What the new file
// cannot take, or another file system would not keep, makes the save write
// the old file in place instead.
#pragma once

#include <windows.h>

#include <string>

namespace tarvila::files {

// Whether a file renamed over the file at `path` could be made the same:
// false for a link or another reparse point, which the rename would replace
// by a plain file.
bool NamesAPlainFile(const std::wstring& path);

// Gives the new file, open as `new_file` with READ_CONTROL, WRITE_DAC and
// FILE_READ_ATTRIBUTES and FILE_WRITE_ATTRIBUTES access and named
// `new_path`, what the file at `old_path` holds besides its content; nothing
// where there is no such file. Returns 0, or the error that kept the new
// file from being made the same: ERROR_NOT_SUPPORTED where the file system
// did not keep what it was given.
int GiveIdentity(const std::wstring& old_path, HANDLE new_file, const std::wstring& new_path);

// Gives the new file, open as `new_file` with READ_CONTROL and WRITE_DAC
// access, the access control list of the file at `old_path`, so that it is
// open to no one the old file is closed to. Returns 0 or the error that kept
// it from being given; nothing where there is no such file.
int GiveAccessList(const std::wstring& old_path, HANDLE new_file);

// The attributes of the old file that a new file with `new_attributes`
// lacks once it was given those it can be given: 0 when it lacks none.
// Whether a file was changed since its last backup is not kept: a save
// changes it.
DWORD AttributesLost(DWORD old_attributes, DWORD new_attributes);

}  // namespace tarvila::files

// The rollback journal of a write in place, with which the next open undoes a
// save that was cut short, as a database's rollback journal does.
//
// A write in place (file_replacement.h) overwrites the old content, so a kill
// or a crash in its middle would leave the first records new and the rest
// old. Before the first byte of the file changes, what the write is about to
// overwrite and the file's old length go to a journal beside the file, named
// after it ("City.dat-journal", files::kJournalSuffix), which is put on
// disk with its name; then the file is written, cut to its length and put on
// disk; then the journal is removed, which ends the save. Whoever opens the
// file next and finds a whole journal puts the old bytes back first, puts them
// on disk and removes the journal. A journal that was cut short was never on
// disk whole, and the file was not touched yet: it is only removed.
//
// The new content is compared with the old one first. The bytes before the
// first that differs stay as they are, neither journalled nor written again:
// a save that adds cities at the end journals only the old length, and one
// that changes nothing writes nothing.
//
// The journal, every number little-endian:
//
//   offset  size  content
//        0     8  magic: "TRVJRNL" and the byte 0x1A
//        8     4  version, 1
//       12     4  zero
//       16     8  the file's old length
//       24     8  start: where in the file the kept bytes begin
//       32     8  checksum, first sum  } of bytes 0 to 31 of the journal
//       40     8  checksum, second sum } and then of the kept bytes
//       48        the kept bytes: the file's old bytes from start to its old length
//
// A whole journal is exactly as long as its header and its kept bytes. The
// checksum is Fletcher's, over 64-bit words: the covered bytes are read as
// little-endian words, the last one filled up with zero bytes; the first sum
// adds the words, the second adds the first sum after each word, both modulo
// 2^64. The header is written last, over zeros, so that a journal cut short
// has no magic, or one whose checksum does not match what reached the disk.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "files/files.h"
#include "storage/file_replacement.h"

namespace tarvila {

namespace journal_layout {
inline constexpr std::array<unsigned char, 8> kMagic = {'T', 'R', 'V', 'J', 'R', 'N', 'L', 0x1A};
inline constexpr std::uint32_t kVersion = 1;
inline constexpr std::size_t kMagicOffset = 0;
inline constexpr std::size_t kVersionOffset = 8;
inline constexpr std::size_t kVersionSize = 4;
inline constexpr std::size_t kZeroOffset = 12;
inline constexpr std::size_t kZeroSize = 4;
inline constexpr std::size_t kOldLengthOffset = 16;
inline constexpr std::size_t kStartOffset = 24;
inline constexpr std::size_t kChecksumOffset = 32;  // the bytes before it are checksummed
inline constexpr std::size_t kSecondSumOffset = 40;
inline constexpr std::size_t kWordSize = 8;  // of a length, a start, a sum and a checksummed word
inline constexpr std::size_t kHeaderSize = 48;
}  // namespace journal_layout

// Where what the user should know besides a command's result goes, one line
// each: a save undone, a write in place without its journal. None where it
// is empty.
using FileNotes = std::function<void(std::u16string_view note)>;

// Puts back what a write in place that did not end overwrote, where its whole
// journal lies beside the place's file, puts it on disk, removes the journal
// and tells so; removes a journal that was cut short, and one beside no file.
// Call it holding the place, before reading or writing the file. Raises
// EInOutError where a journal cannot be used or the file not put back: the
// journal then stays, for the next open to try again.
void RollBackInterruptedSave(files::SavePlace& place, const FileNotes& notes);
// The same for the file at `path`, in a place found for it and held while
// the old content goes back: for a load that found a journal beside it.
void RollBackInterruptedSave(const files::FileSystem& files, std::u16string_view path,
                             const FileNotes& notes);

// Writes the content of `size` bytes in place, as WriteInPlace does, after
// journalling what it overwrites, and removes the journal after. A failure
// of the writing puts the old content back at once. Where the journal's
// folder refuses a new file (a file the user may write in a folder the user
// may not change) the writing goes ahead without a journal, and notes say so.
void WriteInPlaceWithJournal(files::SavePlace& place, std::uint64_t size,
                             const ContentWriter& write, const FileNotes& notes);

}  // namespace tarvila

// How a save puts new content in a file's place: by renaming a new file over
// it where that keeps the file what it was, otherwise by writing it in place.
//
// The rename replaces the file whole or not at all, even when the process or
// the machine stops half-way. Writing in place keeps the file's owner, group,
// permissions, links and a mount on it, and takes the room for the new
// content before the first byte, so that a full disk leaves the old content
// as it was; a crash in the middle of its writing leaves a mixture, unless
// the writing is guarded by a journal (rollback_journal.h).
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "files/files.h"

namespace tarvila {

// Writes its content of a known size to the sink, raising EInOutError when a
// write fails. It may be called more than once, each time from the start.
using ContentWriter = std::function<void(platform::ByteSink&)>;

// How the content of `size` bytes goes into the place's file where it is
// written in place.
using InPlaceWriter =
    std::function<void(files::SavePlace&, std::uint64_t size, const ContentWriter&)>;

// Writes the content into `target`, a place's file opened by OpenTarget,
// then cuts the file to its size, puts it on disk and closes it; the bytes
// before `start` are taken to be the new content's already and are not
// written again. A failure before the first write leaves the old content.
void WriteInPlaceFrom(files::File& target, std::uint64_t start, std::uint64_t size,
                      const ContentWriter& write);
// The same into the place's file, from the first byte.
void WriteInPlace(files::SavePlace& place, std::uint64_t size, const ContentWriter& write);

// Replaces the content of the file at `path` with the `size` bytes that
// `write` produces, or raises EInOutError. A failure leaves the old content
// when it comes before the rename, or in place before the first write; a
// failure to put a finished save safely on disk is raised too, though the
// file then already holds the new content.
void ReplaceFileContent(const files::FileSystem& files, std::u16string_view path,
                        std::uint64_t size, const ContentWriter& write);
// The same in a place already found, which may have been read first, with
// `in_place` for the writing in place.
void ReplaceFileContent(files::SavePlace& place, std::uint64_t size, const ContentWriter& write,
                        const InPlaceWriter& in_place = WriteInPlace);

// The content's size, asked for only where the content is written in place,
// which takes the room for it first: a content that costs as much to measure
// as to write is then measured only there.
using ContentSize = std::function<std::uint64_t()>;
void ReplaceFileContent(files::SavePlace& place, const ContentSize& size,
                        const ContentWriter& write, const InPlaceWriter& in_place = WriteInPlace);

}  // namespace tarvila

#include "storage/rollback_journal.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/errors.h"
#include "platform/system.h"
#include "storage/file_failures.h"
#include "storage/little_endian.h"

namespace tarvila {

namespace {

using namespace journal_layout;

static_assert(kMagicOffset + kMagic.size() == kVersionOffset);
static_assert(kVersionOffset + kVersionSize == kZeroOffset);
static_assert(kZeroOffset + kZeroSize == kOldLengthOffset);
static_assert(kOldLengthOffset + kWordSize == kStartOffset);
static_assert(kStartOffset + kWordSize == kChecksumOffset);
static_assert(kChecksumOffset % kWordSize == 0, "the kept bytes' words follow the header's");
static_assert(kSecondSumOffset + kWordSize == kHeaderSize);

// Bytes move between the files this many at a time.
constexpr std::size_t kBlockSize = 256 * 1024;

constexpr std::u16string_view kRolledBack =
    u"сохранение было прервано; прежнее содержимое файла восстановлено из журнала";
constexpr std::u16string_view kNotRolledBack = u"прерванное сохранение не отменено: ";
constexpr std::u16string_view kNoJournal =
    u"файл с именем журнала сохранения рядом с файлом — не журнал этой программы; оставлен как "
    u"был, переименуйте его";
constexpr std::u16string_view kUntrusted =
    u"журнал сохранения рядом с файлом — ссылка или файл другого пользователя; не использован";

using Header = std::array<unsigned char, kHeaderSize>;

// The header's fields and the checksummed words, as they are read and written.
using Word = std::uint64_t;
using Field = std::uint32_t;  // the version and the zeros after it
static_assert(sizeof(Word) == kWordSize && sizeof(Field) == kVersionSize &&
              sizeof(Field) == kZeroSize);

class Checksum {
 public:
  void Add(const unsigned char* bytes, std::size_t size) {
    while (size > 0 && pending_size_ > 0) Take(bytes, size);
    for (; size >= kWordSize; bytes += kWordSize, size -= kWordSize) {
      AddWord(GetLittleEndian<Word>(bytes));
    }
    while (size > 0) Take(bytes, size);
  }
  std::array<std::uint64_t, 2> Sums() const {
    Checksum ended = *this;
    if (ended.pending_size_ > 0) {
      std::fill(ended.pending_.begin() + static_cast<std::ptrdiff_t>(ended.pending_size_),
                ended.pending_.end(), 0);
      ended.AddWord(GetLittleEndian<Word>(ended.pending_.data()));
    }
    return {ended.first_, ended.second_};
  }

 private:
  // One byte into the word under way.
  void Take(const unsigned char*& bytes, std::size_t& size) {
    pending_[pending_size_++] = *bytes++;
    --size;
    if (pending_size_ == kWordSize) {
      AddWord(GetLittleEndian<Word>(pending_.data()));
      pending_size_ = 0;
    }
  }
  void AddWord(std::uint64_t word) {
    first_ += word;
    second_ += first_;
  }

  std::uint64_t first_ = 0;
  std::uint64_t second_ = 0;
  std::array<unsigned char, kWordSize> pending_{};
  std::size_t pending_size_ = 0;
};

struct Kept {
  std::uint64_t old_length = 0;
  std::uint64_t start = 0;
};

std::vector<unsigned char> Block() {
  return AllocateOrRaise([] { return std::vector<unsigned char>(kBlockSize); });
}

// Calls `take(bytes, size)` for each block of the next `count` bytes of `from`.
template <typename Take>
void ReadBlocks(files::File& from, std::uint64_t count, std::vector<unsigned char>& block,
                Take take) {
  while (count > 0) {
    const std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(count, block.size()));
    ReadExactly(from, block.data(), size);
    take(block.data(), size);
    count -= size;
  }
}

void Tell(const FileNotes& notes, std::u16string_view note) {
  if (notes) notes(note);
}

// The header of a whole journal: its magic, version and length right and its
// checksum that of what it holds; none for one that was cut short.
std::optional<Kept> WholeJournal(files::File& journal) {
  std::uint64_t size = 0;
  CheckFileOperation(journal.Size(size));
  if (size < kHeaderSize) return std::nullopt;
  Header header;
  ReadExactly(journal, header.data(), header.size());
  const Kept kept{GetLittleEndian<Word>(&header[kOldLengthOffset]),
                  GetLittleEndian<Word>(&header[kStartOffset])};
  if (!std::equal(kMagic.begin(), kMagic.end(), header.begin() + kMagicOffset) ||
      GetLittleEndian<Field>(&header[kVersionOffset]) != kVersion ||
      GetLittleEndian<Field>(&header[kZeroOffset]) != 0 || kept.start > kept.old_length ||
      size - kHeaderSize != kept.old_length - kept.start) {
    return std::nullopt;
  }
  Checksum checksum;
  checksum.Add(header.data(), kChecksumOffset);
  std::vector<unsigned char> block = Block();
  ReadBlocks(journal, size - kHeaderSize, block,
             [&](const unsigned char* bytes, std::size_t count) { checksum.Add(bytes, count); });
  const std::array<std::uint64_t, 2> sums = checksum.Sums();
  if (sums[0] != GetLittleEndian<Word>(&header[kChecksumOffset]) ||
      sums[1] != GetLittleEndian<Word>(&header[kSecondSumOffset])) {
    return std::nullopt;
  }
  return kept;
}

// Whether what lies at the journal's name may be a journal of this program's
// that was cut short: its first bytes are the magic's, or the zeros that held
// the header's place, or a mixture of the two, as a header written only in
// part leaves them, and a magic that is whole is followed by this version. A
// file of the user's that merely has the name is none, and is kept.
bool MayBeJournal(files::File& journal) {
  std::uint64_t size = 0;
  CheckFileOperation(journal.Size(size));
  Header header{};
  const std::size_t count =
      static_cast<std::size_t>(std::min<std::uint64_t>(size, kVersionOffset + kVersionSize));
  CheckFileOperation(journal.Seek(0));
  ReadExactly(journal, header.data(), count);
  for (std::size_t i = 0; i < std::min(count, kMagic.size()); ++i) {
    if (header[kMagicOffset + i] != 0 && header[kMagicOffset + i] != kMagic[i]) return false;
  }
  const bool whole_magic = std::equal(kMagic.begin(), kMagic.end(), header.begin() + kMagicOffset);
  const std::uint64_t version = GetLittleEndian<Field>(&header[kVersionOffset]);
  return !whole_magic || version == 0 || version == kVersion;
}

// Writes the journal's kept bytes back into the place's file and cuts it to
// its old length.
void PutBack(files::SavePlace& place, files::File& journal, const Kept& kept) {
  files::Opened<files::File> target = place.OpenTarget();
  CheckFileOperation(target.error);
  files::File& file = *target.handle;
  CheckFileOperation(journal.Seek(kHeaderSize));
  CheckFileOperation(file.Seek(kept.start));
  std::vector<unsigned char> block = Block();
  ReadBlocks(journal, kept.old_length - kept.start, block,
             [&](const unsigned char* bytes, std::size_t count) {
               CheckFileOperation(file.Write(reinterpret_cast<const char*>(bytes), count));
             });
  CheckFileOperation(file.Truncate(kept.old_length));
  CheckFileOperation(file.Sync());
  CheckFileOperation(file.Close());
}

// True where a journal was put back and removed; false where there was none,
// or one that was cut short, or one beside no file, which is removed.
bool RollBack(files::SavePlace& place) {
  auto [journal, error] = place.OpenJournal();
  if (error == files::kUntrustedJournal) {
    throw EInOutError(inout_code::kAccessDenied, std::u16string(kUntrusted));
  }
  CheckFileOperation(error);
  if (!journal) return false;
  const std::optional<Kept> kept = WholeJournal(*journal);
  if (!kept && !MayBeJournal(*journal)) {
    throw EInOutError(inout_code::kAccessDenied, std::u16string(kNoJournal));
  }
  // Its file gone, the journal can make nothing whole again.
  const bool put_back = kept && place.TargetExists();
  if (put_back) PutBack(place, *journal, *kept);
  CheckFileOperation(journal->Close());
  CheckFileOperation(place.RemoveJournal());
  return put_back;
}

// Raised through the content's writer by FirstDifference once it knows: the
// rest of the content need not be made.
struct DifferenceFound {};

// Where the new content first differs from the old file's, found as the
// content is written to it: at the end of the shorter one where neither
// differs before.
class FirstDifference final : public platform::ByteSink {
 public:
  FirstDifference(files::File& old, std::uint64_t comparable)
      : old_(old), left_(comparable), block_(Block()) {}

  int Write(const char* bytes, std::size_t size) override {
    if (left_ == 0) throw DifferenceFound{};
    while (size > 0 && left_ > 0) {
      const std::size_t count = std::min({size, block_.size(), static_cast<std::size_t>(left_)});
      const auto [got, error] = old_.Read(reinterpret_cast<char*>(block_.data()), count);
      if (error != 0) return error;
      const auto* given = reinterpret_cast<const unsigned char*>(bytes);
      const std::size_t same =
          static_cast<std::size_t>(std::mismatch(given, given + got, block_.data()).first - given);
      offset_ += same;
      left_ = same < count ? 0 : left_ - count;
      bytes += count;
      size -= count;
    }
    return 0;
  }
  bool IsTerminal() const override { return false; }

  std::uint64_t Offset() const { return offset_; }

 private:
  files::File& old_;
  std::uint64_t left_;  // 0 once the difference is found
  std::uint64_t offset_ = 0;
  std::vector<unsigned char> block_;
};

// The kept bytes, then the header over the zeros that held its place.
void FillJournal(files::File& journal, files::File& old, const Kept& kept) {
  const std::uint64_t count = kept.old_length - kept.start;
  CheckFileOperation(journal.Reserve(kHeaderSize + count));
  Header header{};
  CheckFileOperation(journal.Write(reinterpret_cast<const char*>(header.data()), header.size()));
  std::copy(kMagic.begin(), kMagic.end(), header.begin() + kMagicOffset);
  PutLittleEndian<Field>(&header[kVersionOffset], kVersion);
  PutLittleEndian<Word>(&header[kOldLengthOffset], kept.old_length);
  PutLittleEndian<Word>(&header[kStartOffset], kept.start);
  Checksum checksum;
  checksum.Add(header.data(), kChecksumOffset);
  CheckFileOperation(old.Seek(kept.start));
  std::vector<unsigned char> block = Block();
  ReadBlocks(old, count, block, [&](const unsigned char* bytes, std::size_t size) {
    checksum.Add(bytes, size);
    CheckFileOperation(journal.Write(reinterpret_cast<const char*>(bytes), size));
  });
  const std::array<std::uint64_t, 2> sums = checksum.Sums();
  PutLittleEndian<Word>(&header[kChecksumOffset], sums[0]);
  PutLittleEndian<Word>(&header[kSecondSumOffset], sums[1]);
  CheckFileOperation(journal.Seek(0));
  CheckFileOperation(journal.Write(reinterpret_cast<const char*>(header.data()), header.size()));
}

// Writes the journal and puts it on disk; false where its folder refuses it.
// A journal that failed half-way is removed: the file is not touched yet.
bool WriteJournal(files::SavePlace& place, files::File& old, const Kept& kept,
                  const FileNotes& notes) {
  auto [journal, error] = place.CreateJournal();
  if (error != 0) {
    if (!place.JournalRefusedByPlace(error)) CheckFileOperation(error);
    Tell(notes, u"журнал сохранения не создан (" + platform::DescribeSystemError(error) +
                    u"); файл записывается на месте без него");
    return false;
  }
  try {
    FillJournal(*journal, old, kept);
    CheckFileOperation(journal->Sync());
    CheckFileOperation(journal->Close());
    CheckFileOperation(place.SyncJournalName());
  } catch (const std::exception&) {
    journal.reset();
    place.RemoveJournal();
    throw;
  }
  return true;
}

// Raises what kept `roll_back` from putting the old content back, saying so.
template <typename RollBackWork>
void RollBackSaying(const FileNotes& notes, RollBackWork roll_back) {
  bool rolled_back = false;
  try {
    rolled_back = roll_back();
  } catch (const std::exception& failure) {
    throw EInOutError(inout_code::kAccessDenied,
                      std::u16string(kNotRolledBack) + FailureReason(failure));
  }
  if (rolled_back) Tell(notes, kRolledBack);
}

}  // namespace

void RollBackInterruptedSave(files::SavePlace& place, const FileNotes& notes) {
  RollBackSaying(notes, [&] { return RollBack(place); });
}

void RollBackInterruptedSave(const files::FileSystem& files, std::u16string_view path,
                             const FileNotes& notes) {
  RollBackSaying(notes, [&] {
    const auto [place, error] = files.FindSavePlace(path);
    CheckFileOperation(error);
    return RollBack(*place);
  });
}

void WriteInPlaceWithJournal(files::SavePlace& place, std::uint64_t size,
                             const ContentWriter& write, const FileNotes& notes) {
  const auto [old, error] = place.OpenContent();
  CheckFileOperation(error);
  Kept kept;
  CheckFileOperation(old->Size(kept.old_length));
  FirstDifference difference(*old, std::min(kept.old_length, size));
  try {
    write(difference);
  } catch (const DifferenceFound&) {
  }
  kept.start = difference.Offset();
  if (kept.start == size && size == kept.old_length) {
    CheckFileOperation(old->Close());
    return;
  }
  const bool journalled = WriteJournal(place, *old, kept, notes);
  std::unique_ptr<files::File> target;
  try {
    CheckFileOperation(old->Close());
    auto [opened, open_error] = place.OpenTarget();
    CheckFileOperation(open_error);
    target = std::move(opened);
  } catch (const std::exception&) {
    // Nothing was written: the journal has nothing to put back.
    if (journalled) place.RemoveJournal();
    throw;
  }
  try {
    WriteInPlaceFrom(*target, kept.start, size, write);
  } catch (const std::exception&) {
    // The old content comes back at once; where even that fails, the journal
    // stays for the next open, and the failure of the save is what is told.
    target.reset();
    try {
      if (journalled) RollBack(place);
    } catch (const std::exception&) {
    }
    throw;
  }
  // Removing the journal ends the save: until then the next open would put
  // the old content back.
  if (journalled) CheckFileOperation(place.RemoveJournal());
}

}  // namespace tarvila

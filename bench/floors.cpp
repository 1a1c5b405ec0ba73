// The least a benchmarked session can cost: the unavoidable work of one, and
// nothing else, run as a process of its own so that `make bench` times it as
// it times the program's session.
//
//   tarvila_floors <step> [<step> ...]
//
// The steps run in the order given; "the bytes" are those the last `read`
// put in memory.
//
//   read FILE          FILE's bytes into fresh memory, as a load reads the list
//   look               every one of the bytes looked at once, as a search
//                      looks at every name
//   move RECORD        each record of RECORD bytes copied once, into fresh
//                      memory, to a place far from the one before, as a sort
//                      moves every city; they are the bytes from then on
//   write COUNT FILE OUT
//                      COUNT bytes written to OUT, created or cut to nothing,
//                      in blocks of 256 KiB: each byte stored once into its
//                      block, copied in turn from FILE's first bytes, as a
//                      listing is built and written
//   save OUT           the bytes replace the file OUT, durably: a new file
//                      beside it is written and synced, renamed over it, and
//                      the folder synced
//   save-in-place OUT  the bytes written over the file OUT, which is then cut
//                      to their size and synced
//   write-saved COUNT FILE OUT
//                      `write` into a new file that then replaces OUT as
//                      `save` does, as an export replaces its file
//
// Any failure is named on standard error, with exit status 1.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The program writes its output in blocks of this size, and so makes one
// system call per block.
constexpr std::size_t kBlock = 256 * 1024;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "tarvila_floors: %s: %s\n", what.c_str(), std::strerror(errno));
  std::exit(1);
}

[[noreturn]] void Usage() {
  std::fputs(
      "usage: tarvila_floors <step> ...; steps: read FILE, look, move RECORD,\n"
      "  write COUNT FILE OUT, save OUT, save-in-place OUT, write-saved COUNT FILE OUT\n",
      stderr);
  std::exit(2);
}

// Memory the process has not touched yet, the least that any list costs:
// the system fills every page with zeros at its first touch. Large pages, as
// the program asks for too, make that one fault per 2 MiB.
std::span<char> FreshMemory(std::size_t size) {
  if (size == 0) return {};
  void* block = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) Fail("mmap");
  madvise(block, size, MADV_HUGEPAGE);
  return {static_cast<char*>(block), size};
}

int Open(const std::string& path, int flags) {
  const int descriptor = open(path.c_str(), flags | O_CLOEXEC, 0644);
  if (descriptor < 0) Fail(path);
  return descriptor;
}

void Close(int descriptor, const std::string& path) {
  if (close(descriptor) != 0) Fail(path);
}

std::size_t SizeOf(const std::string& path) {
  struct stat facts;
  if (stat(path.c_str(), &facts) != 0) Fail(path);
  return static_cast<std::size_t>(facts.st_size);
}

void ReadExactly(int descriptor, std::span<char> room, const std::string& path) {
  while (!room.empty()) {
    const ssize_t count = read(descriptor, room.data(), room.size());
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) Fail(path + " (read)");
    room = room.subspan(static_cast<std::size_t>(count));
  }
}

void WriteAll(int descriptor, std::span<const char> bytes, const std::string& path) {
  while (!bytes.empty()) {
    const ssize_t count = write(descriptor, bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) Fail(path + " (write)");
    bytes = bytes.subspan(static_cast<std::size_t>(count));
  }
}

std::span<char> ReadWhole(const std::string& path) {
  const int descriptor = Open(path, O_RDONLY);
  struct stat facts;
  if (fstat(descriptor, &facts) != 0) Fail(path);
  const std::span<char> bytes = FreshMemory(static_cast<std::size_t>(facts.st_size));
  ReadExactly(descriptor, bytes, path);
  Close(descriptor, path);
  return bytes;
}

// The first bytes of a file, up to one block: the source the made bytes are
// copied from, so that each is stored once, as a program stores what it makes.
std::vector<char> Pattern(const std::string& path) {
  const int descriptor = Open(path, O_RDONLY);
  std::vector<char> pattern(std::min(SizeOf(path), kBlock));
  ReadExactly(descriptor, pattern, path);
  Close(descriptor, path);
  if (pattern.empty()) pattern.push_back('\n');
  return pattern;
}

// Fills `room` with the pattern over and over.
void CopyPattern(std::span<char> room, const std::vector<char>& pattern) {
  while (!room.empty()) {
    const std::size_t count = std::min(room.size(), pattern.size());
    std::memcpy(room.data(), pattern.data(), count);
    room = room.subspan(count);
  }
}

// A sum of the bytes, eight at a time, kept where the compiler cannot drop
// it: as quick as memory gives them.
void Look(std::span<const char> bytes) {
  std::uint64_t sum = 0;
  for (std::size_t at = 0; at + sizeof sum <= bytes.size(); at += sizeof sum) {
    std::uint64_t word;
    std::memcpy(&word, bytes.data() + at, sizeof word);
    sum += word;
  }
  volatile std::uint64_t kept = sum;
  (void)kept;
}

// Each record goes to the place `stride` records on from the last one's,
// round the list: with a stride that shares no factor with the count, every
// place once, and no two neighbours close.
std::span<char> Move(std::span<const char> bytes, std::size_t record) {
  const std::size_t count = bytes.size() / record;
  const std::span<char> moved = FreshMemory(count * record);
  std::size_t stride = count / 2 + 1;
  while (count > 1 && std::gcd(stride, count) != 1) ++stride;
  std::size_t place = 0;
  for (std::size_t i = 0; i < count; ++i) {
    std::memcpy(moved.data() + place * record, bytes.data() + i * record, record);
    place = (place + stride) % count;
  }
  return moved;
}

void StreamMade(int descriptor, std::size_t size, const std::vector<char>& pattern,
                const std::string& path) {
  std::vector<char> block(kBlock);
  while (size > 0) {
    const std::span<char> room(block.data(), std::min(size, kBlock));
    CopyPattern(room, pattern);
    WriteAll(descriptor, room, path);
    size -= room.size();
  }
}

void Write(std::size_t size, const std::string& source, const std::string& out) {
  const int descriptor = Open(out, O_WRONLY | O_CREAT | O_TRUNC);
  StreamMade(descriptor, size, Pattern(source), out);
  Close(descriptor, out);
}

void Sync(int descriptor, const std::string& path) {
  if (fsync(descriptor) != 0) Fail(path + " (fsync)");
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, std::max<std::size_t>(slash, 1));
}

// A new file beside `out`, filled by `fill`, synced and renamed over `out`;
// then the folder synced, so that the rename itself lasts.
template <typename Fill>
void ReplaceDurably(const std::string& out, Fill fill) {
  const std::string temporary = out + ".floor";
  const int descriptor = Open(temporary, O_WRONLY | O_CREAT | O_TRUNC);
  fill(descriptor, temporary);
  Sync(descriptor, temporary);
  Close(descriptor, temporary);
  if (rename(temporary.c_str(), out.c_str()) != 0) Fail(out + " (rename)");
  const std::string folder = FolderOf(out);
  const int folder_descriptor = Open(folder, O_RDONLY | O_DIRECTORY);
  Sync(folder_descriptor, folder);
  Close(folder_descriptor, folder);
}

void Save(std::span<const char> bytes, const std::string& out) {
  ReplaceDurably(
      out, [&](int descriptor, const std::string& path) { WriteAll(descriptor, bytes, path); });
}

void SaveInPlace(std::span<const char> bytes, const std::string& out) {
  const int descriptor = Open(out, O_WRONLY);
  WriteAll(descriptor, bytes, out);
  if (ftruncate(descriptor, static_cast<off_t>(bytes.size())) != 0) Fail(out + " (ftruncate)");
  Sync(descriptor, out);
  Close(descriptor, out);
}

void WriteSaved(std::size_t size, const std::string& source, const std::string& out) {
  const std::vector<char> pattern = Pattern(source);
  ReplaceDurably(out, [&](int descriptor, const std::string& path) {
    StreamMade(descriptor, size, pattern, path);
  });
}

std::size_t Count(std::string_view text) {
  std::size_t count = 0;
  const char* const end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, count);
  if (error != std::errc{} || stop != end) Usage();
  return count;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> words(argv + 1, argv + argc);
  if (words.empty()) Usage();
  std::span<char> bytes;
  for (std::size_t at = 0; at < words.size();) {
    const std::string& step = words[at];
    // The words after the step, which must be there.
    const auto argument = [&](std::size_t i) -> const std::string& {
      if (at + i >= words.size()) Usage();
      return words[at + i];
    };
    if (step == "read") {
      bytes = ReadWhole(argument(1));
      at += 2;
    } else if (step == "look") {
      Look(bytes);
      at += 1;
    } else if (step == "move") {
      const std::size_t record = Count(argument(1));
      if (record == 0) Usage();
      bytes = Move(bytes, record);
      at += 2;
    } else if (step == "write") {
      Write(Count(argument(1)), argument(2), argument(3));
      at += 4;
    } else if (step == "save") {
      Save(bytes, argument(1));
      at += 2;
    } else if (step == "save-in-place") {
      SaveInPlace(bytes, argument(1));
      at += 2;
    } else if (step == "write-saved") {
      WriteSaved(Count(argument(1)), argument(2), argument(3));
      at += 4;
    } else {
      Usage();
    }
  }
  return 0;
}

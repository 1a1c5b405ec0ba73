// The bytes of a save's journal, made by hand from its documented layout
// (src/storage/rollback_journal.h) rather than by the program's writer, for
// the tests to lay beside a database as a save cut short would have.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tarvila::test {

inline void PutLittleEndianAt(std::string& bytes, std::size_t offset, std::uint64_t value,
                              std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    bytes[offset + i] = static_cast<char>(value >> (8 * i));
  }
}

// Fletcher's two sums over the bytes as 64-bit little-endian words, the
// bytes filled up with zeros to a whole word.
inline void FletcherSums(std::string bytes, std::uint64_t& first, std::uint64_t& second) {
  bytes.resize((bytes.size() + 7) / 8 * 8, '\0');
  first = second = 0;
  for (std::size_t at = 0; at < bytes.size(); at += 8) {
    std::uint64_t word = 0;
    for (std::size_t i = 8; i-- > 0;) word = word << 8 | static_cast<unsigned char>(bytes[at + i]);
    first += word;
    second += first;
  }
}

// A whole journal of a file whose content was `old` before a save in place
// began to overwrite it from byte `start` on.
inline std::string JournalImage(const std::string& old, std::size_t start) {
  std::string header(48, '\0');
  header.replace(0, 8, "TRVJRNL\x1A");
  PutLittleEndianAt(header, 8, 1, 4);
  PutLittleEndianAt(header, 16, old.size(), 8);
  PutLittleEndianAt(header, 24, start, 8);
  const std::string kept = old.substr(start);
  std::uint64_t first = 0, second = 0;
  FletcherSums(header.substr(0, 32) + kept, first, second);
  PutLittleEndianAt(header, 32, first, 8);
  PutLittleEndianAt(header, 40, second, 8);
  return header + kept;
}

}  // namespace tarvila::test

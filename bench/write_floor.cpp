// The least a listing can cost: its bytes written to standard output straight
// from memory, with no work to make them.
//
//   tarvila_write_floor <file> [times]
//
// Reads the file whole (not timed), writes it to standard output `times`
// times (25 unless given) and prints the median time of one writing, in
// seconds, on standard error: standard output carries the bytes, and is meant
// to be /dev/null.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

// The program writes its output in blocks of this size, and so makes one
// system call per block; a single write of the whole buffer would skip those
// calls, and on /dev/null cost almost nothing, a floor no program reaches.
constexpr std::size_t kBlock = 256 * 1024;

bool ReadWhole(const char* path, std::string& bytes) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error) return false;
  std::ifstream file(path, std::ios::binary);
  bytes.resize(size);
  return static_cast<bool>(file.read(bytes.data(), static_cast<std::streamsize>(size)));
}

bool WriteInBlocks(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(STDOUT_FILENO, bytes.data(), std::min(bytes.size(), kBlock));
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

bool ReadTimes(std::string_view text, int& times) {
  const char* const end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, times);
  return error == std::errc{} && stop == end && times >= 1;
}

}  // namespace

int main(int argc, char** argv) {
  int times = 25;
  if (argc < 2 || argc > 3 || (argc == 3 && !ReadTimes(argv[2], times))) {
    std::cerr << "usage: tarvila_write_floor <file> [times]\n";
    return 2;
  }
  std::string bytes;
  if (!ReadWhole(argv[1], bytes)) {
    std::cerr << "tarvila_write_floor: cannot read " << argv[1] << '\n';
    return 1;
  }
  std::vector<double> seconds;
  for (int i = 0; i < times; ++i) {
    const auto start = std::chrono::steady_clock::now();
    if (!WriteInBlocks(bytes)) {
      std::perror("tarvila_write_floor: write");
      return 1;
    }
    seconds.push_back(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  // A writing the scheduler interrupts takes many times as long as the rest;
  // the median leaves it out, where a mean would carry it.
  std::nth_element(seconds.begin(), seconds.begin() + times / 2, seconds.end());
  std::fprintf(stderr, "%.9f\n", seconds[static_cast<std::size_t>(times / 2)]);
  return 0;
}

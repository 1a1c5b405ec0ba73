// A small file read whole: only a regular file is read, and nothing put in
// its place makes the read wait.
#include "files/whole_file_posix.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "scratch_directory.h"

namespace tarvila::test {
namespace {

TEST(ReadWholeRegularFile, ReadsARegularFileAndRefusesAnythingElseAtOnce) {
  // More than one block of the read.
  const std::string long_text(40'000, 'x');
  const struct {
    const char* what;
    std::function<void(const std::string& path)> make;
    int error;
    std::string bytes;
  } cases[] = {
      {"a regular file", [&](const std::string& path) { WriteFile(path, long_text); }, 0,
       long_text},
      {"an empty file", [](const std::string& path) { WriteFile(path, ""); }, 0, ""},
      {"no file", [](const std::string&) {}, ENOENT, ""},
      {"a folder", [](const std::string& path) { ::mkdir(path.c_str(), 0700); }, EINVAL, ""},
      // Opening it must not wait for a writer that never comes.
      {"a pipe without a writer", [](const std::string& path) { ::mkfifo(path.c_str(), 0600); },
       EINVAL, ""},
      {"a link to a device", [](const std::string& path) { ::symlink("/dev/zero", path.c_str()); },
       EINVAL, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ScratchDirectory scratch;
    const std::string path = scratch / "file";
    c.make(path);
    std::string bytes;
    EXPECT_EQ(files::ReadWholeRegularFile(path, bytes), c.error);
    EXPECT_EQ(bytes, c.bytes);
  }
}

TEST(ReadToEnd, AppendsWhatFollowsTheDescriptorsPosition) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ASSERT_EQ(::write(ends[1], "tail", 4), 4);
  ::close(ends[1]);
  std::string bytes = "head ";
  EXPECT_EQ(files::ReadToEnd(ends[0], bytes), 0);
  EXPECT_EQ(bytes, "head tail");
  ::close(ends[0]);
}

}  // namespace
}  // namespace tarvila::test

// The database file and the export on POSIX files: modes, links, special
// files and a full device, none of which a Windows file system has.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "city_fixtures.h"
#include "scratch_directory.h"
#include "storage/database_file.h"
#include "storage/text_export.h"
#include "test_console.h"
#include "test_files.h"

namespace tarvila::test {
namespace {

using ::testing::ThrowsMessage;

// The records of a database file follow each other with nothing between them, so the expected
// content for two cities is one Image appended to the other, as the append test does.
std::string Image(const TCity& city) {
  const CityRecord record = EncodeCity(city);
  return std::string(record.begin(), record.end());
}

// The name is five bytes outside ASCII. The export test expects the same five bytes at the start
// of a CP1251 report.
const TCity kTver = City("\xD2\xE2\xE5\xF0\xFC", 0x1234, -2, 0x01020304, 1.5);

// `prepare` puts an obstacle named City.dat into an empty folder. `message` is the whole text of
// the expected exception, since ThrowsMessage given a plain string compares for equality and not
// for a part.
struct FileCase {
  const char* what;
  std::function<void(const ScratchDirectory&)> prepare;
  const char* message;
};

TEST(DatabaseFile, RefusesToLoadWhatIsNoReadableFile) {
  const std::vector<FileCase> cases = {
      {"a read-only file",
       [](const ScratchDirectory& dir) {
         // The content has to be written before the mode is changed: at 0444 an ordinary user
         // could no longer open the file to fill it.
         WriteFile(dir / "City.dat", Image(kTver));
         chmod((dir / "City.dat").c_str(), 0444);
       },
       "File access denied"},
      {"a directory", [](const ScratchDirectory& dir) { mkdir((dir / "City.dat").c_str(), 0755); },
       "I/O error 21"},
      // Neither may pass for an empty database, which would empty the list.
      {"a named pipe",
       [](const ScratchDirectory& dir) { mkfifo((dir / "City.dat").c_str(), 0644); },
       "I/O error 22"},
      {"a link to a device of endless zeros",
       [](const ScratchDirectory& dir) { symlink("/dev/zero", (dir / "City.dat").c_str()); },
       "I/O error 22"},
  };
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a folder of its own, because all of them create the same name, City.dat.
    const ScratchDirectory scratch;
    c.prepare(scratch);
    EXPECT_THAT([&] { LoadCities(TestFileSystem(), TypedPath(scratch / "City.dat")); },
                ThrowsMessage<EInOutError>(c.message));
  }
}

// A refused save leaves the file, and the folder around it, as they were.
TEST(DatabaseFile, RefusesToReplaceWhatMayNotBeWritten) {
  // The lambdas below capture this string by reference, so it is declared before the cases and
  // outlives them.
  const std::string old_image = Image(kTver);
  const std::vector<FileCase> cases = {
      {"a read-only file",
       [&](const ScratchDirectory& dir) {
         WriteFile(dir / "City.dat", old_image);
         chmod((dir / "City.dat").c_str(), 0444);
       },
       "File access denied"},
      {"a directory", [](const ScratchDirectory& dir) { mkdir((dir / "City.dat").c_str(), 0755); },
       "I/O error 21"},
      // Refused at once, without waiting for a reader that never comes.
      {"a named pipe",
       [](const ScratchDirectory& dir) { mkfifo((dir / "City.dat").c_str(), 0644); },
       "I/O error 6"},
      {"a link to a device",
       [](const ScratchDirectory& dir) { symlink("/dev/null", (dir / "City.dat").c_str()); },
       "I/O error 22"},
      {"a link to nowhere",
       [](const ScratchDirectory& dir) { symlink("gone/City.dat", (dir / "City.dat").c_str()); },
       "The specified file was not found"},
  };
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.what);
    const ScratchDirectory scratch;
    c.prepare(scratch);
    // symlink_status looks at the name itself and does not follow it. A link replaced by a regular
    // file would therefore show as a changed type, and the link to nowhere is seen as a link
    // instead of as a missing file.
    const auto before = std::filesystem::symlink_status(scratch / "City.dat").type();
    EXPECT_THAT(
        [&] {
          SaveCities(TestFileSystem(), TypedPath(scratch / "City.dat"), ListOf({City("new")}));
        },
        ThrowsMessage<EInOutError>(c.message));
    // City.dat as the only entry means that the refused save left no temporary file beside it.
    EXPECT_EQ(scratch.Entries(), std::vector<std::string>{"City.dat"});
    EXPECT_EQ(std::filesystem::symlink_status(scratch / "City.dat").type(), before);
    // Only the read-only case has content to compare. Opening the pipe here to read it could wait
    // forever for a writer.
    if (before == std::filesystem::file_type::regular) {
      EXPECT_EQ(ReadFile(scratch / "City.dat"), old_image);
    }
  }
  // With a missing folder there is no earlier state to compare, so this case stands outside the
  // loop. Its list is empty, which shows that the path alone is enough for the error.
  const ScratchDirectory scratch;
  EXPECT_THAT([&] { SaveCities(TestFileSystem(), TypedPath(scratch / "no/City.dat"), Cities()); },
              ThrowsMessage<EInOutError>("The specified file was not found"));
}

// Follows links, so it gives the mode of the file a link leads to. The mask drops the file type
// and keeps the permission bits with setuid, setgid and sticky.
mode_t ModeOf(const std::string& path) {
  struct stat status;
  EXPECT_EQ(stat(path.c_str(), &status), 0);
  return status.st_mode & 07777;
}

// What only reads the database, as an export, reads a file that the user
// may not write: one that nobody may write, and another user's. Another
// user is played by a child process that takes a uid of its own, which
// needs root.
TEST(DatabaseFile, ReadsToExportAFileThatMayNotBeWritten) {
  const ScratchDirectory scratch;
  WriteFile(scratch / "City.dat", Image(kTver));
  ::chmod((scratch / "City.dat").c_str(), 0444);
  const std::u16string path = TypedPath(scratch / "City.dat");
  EXPECT_EQ(Contents(LoadCitiesToRead(TestFileSystem(), path)), std::vector<TCity>({kTver}));
  // This runs before the check for root, so the refusal is expected of root too, although the
  // kernel would let root open a 0444 file for writing.
  EXPECT_THROW(LoadCities(TestFileSystem(), path), EInOutError);

  // Skipping returns from the test at this point, but the checks above have already run and their
  // failures still count.
  if (::geteuid() != 0) GTEST_SKIP() << "another user's file needs root to play that user";
  ::chmod((scratch / "City.dat").c_str(), 0644);
  ::chmod(scratch.path().c_str(), 0755);
  // By now the file is 0644 and its folder 0755, so a foreign uid can reach and read the file but
  // not write it.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // 1: loaded to read; 2: and refused to update, as the owner's own.
    int status = 0;
    // The group goes first, because after setuid the process is no longer root and may not change
    // it. Exit code 99 cannot be confused with the results 0 to 3. The child leaves by _exit so
    // that it runs neither the destructors nor the test runner's ending, which belong to the
    // parent.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(99);
    // An exception that left this block would carry the child back into the test runner as a
    // second copy of it. A failed load just leaves bit 1 unset.
    try {
      if (Contents(LoadCitiesToRead(TestFileSystem(), path)) == std::vector<TCity>({kTver})) {
        status |= 1;
      }
    } catch (...) {
    }
    try {
      LoadCities(TestFileSystem(), path);
    } catch (const EInOutError&) {
      status |= 2;
    }
    ::_exit(status);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  // 3 is 1 | 2: the child could load the file to read and was refused when loading it for update.
  // A result of 1 would mean that the second load was let in.
  EXPECT_EQ(WEXITSTATUS(status), 3);
}

TEST(DatabaseFile, AReplacedFileKeepsItsPermissions) {
  const ScratchDirectory scratch;
  WriteFile(scratch / "City.dat", "old");
  // 0604 lets others read but not the group, a mode that a usual umask does not give a new file,
  // so it can only have come from the old one.
  chmod((scratch / "City.dat").c_str(), 0604);
  SaveCities(TestFileSystem(), TypedPath(scratch / "City.dat"), ListOf({kTver}));
  EXPECT_EQ(ModeOf(scratch / "City.dat"), 0604u);
  EXPECT_EQ(ReadFile(scratch / "City.dat"), Image(kTver));

  // A new file gets 0666 less the umask: 0666 & ~027 is 0640. The umask belongs to the whole
  // process, so it is put back right after the save, before other tests create files.
  const mode_t mask = umask(027);
  SaveCities(TestFileSystem(), TypedPath(scratch / "New.dat"), ListOf({kTver}));
  umask(mask);
  EXPECT_EQ(ModeOf(scratch / "New.dat"), 0640u);
  EXPECT_EQ(scratch.Entries(), (std::vector<std::string>{"City.dat", "New.dat"}));
}

TEST(DatabaseFile, SavesThroughALinkAndKeepsTheLink) {
  const ScratchDirectory scratch;
  std::filesystem::create_directory(scratch / "data");
  WriteFile(scratch / "data/cities.dat", "old");
  // The target is relative, so it is resolved from the folder the link is in and not from the
  // current directory of the test.
  std::filesystem::create_symlink("data/cities.dat", scratch / "City.dat");
  SaveCities(TestFileSystem(), TypedPath(scratch / "City.dat"), ListOf({kTver}));
  EXPECT_TRUE(std::filesystem::is_symlink(scratch / "City.dat"));
  EXPECT_EQ(ReadFile(scratch / "data/cities.dat"), Image(kTver));
  EXPECT_EQ(scratch.Entries(), (std::vector<std::string>{"City.dat", "data"}));
}

// An append reads the very file it then saves, wherever the name leads: the
// old cities come first, the file keeps its links, and a missing file is made
// as a save makes one, but never at the end of a link to nothing.
TEST(DatabaseFile, AppendsToTheFileItFindsWhereverItsNameLeads) {
  // Differs from kTver in every field, so the expected content also shows which of the two records
  // comes first.
  const TCity old_city = City("old", 1, 2, 3, 4);
  struct Case {
    const char* what;
    std::function<void(const ScratchDirectory&)> prepare;
    const char* file;  // where the content ends up
    std::string content;
    std::vector<std::string> entries;
  };
  const std::vector<Case> cases = {
      {"no file yet", [](const ScratchDirectory&) {}, "City.dat", Image(kTver), {"City.dat"}},
      {"a hard-linked file, written in place",
       [&](const ScratchDirectory& dir) {
         WriteFile(dir / "other.dat", Image(old_city));
         link((dir / "other.dat").c_str(), (dir / "City.dat").c_str());
       },
       "other.dat",
       Image(old_city) + Image(kTver),
       {"City.dat", "other.dat"}},
      {"a symbolic link",
       [&](const ScratchDirectory& dir) {
         WriteFile(dir / "other.dat", Image(old_city));
         symlink("other.dat", (dir / "City.dat").c_str());
       },
       "other.dat",
       Image(old_city) + Image(kTver),
       {"City.dat", "other.dat"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ScratchDirectory scratch;
    c.prepare(scratch);
    AppendCities(TestFileSystem(), TypedPath(scratch / "City.dat"), ListOf({kTver}));
    // Reading through the other name proves the point for the hard link: a save by rename would
    // give City.dat a new file and leave other.dat with the old city alone.
    EXPECT_EQ(ReadFile(scratch / c.file), c.content);
    EXPECT_EQ(scratch.Entries(), c.entries);
  }

  const ScratchDirectory scratch;
  symlink("nothing.dat", (scratch / "City.dat").c_str());
  EXPECT_THROW(AppendCities(TestFileSystem(), TypedPath(scratch / "City.dat"), ListOf({kTver})),
               EInOutError);
  // Had the append followed the link and created its target, nothing.dat would be listed here as
  // well.
  EXPECT_EQ(scratch.Entries(), std::vector<std::string>{"City.dat"});
}

TEST(TextExport, FailsWhereTheReportCannotBeWrittenWhole) {
  struct Case {
    const char* what;
    std::string name;
    std::function<void(const ScratchDirectory&)> prepare;
    const char* message;
  };
  // One folder serves all cases, as their names are built from its path. What the cases prepare
  // therefore piles up: the folder, then kept.txt, then the pipe.
  const ScratchDirectory scratch;
  const std::vector<Case> cases = {
      {"a missing folder", scratch / "none/report.txt", nullptr,
       "The specified file was not found"},
      {"a directory", scratch / "folder",
       [](const ScratchDirectory& dir) { std::filesystem::create_directory(dir / "folder"); },
       "I/O error 21"},
      {"a read-only file", scratch / "kept.txt",
       [](const ScratchDirectory& dir) {
         WriteFile(dir / "kept.txt", "kept");
         chmod((dir / "kept.txt").c_str(), 0444);
       },
       "File access denied"},
      {"a full disk", "/dev/full", nullptr, "I/O error 28"},
      {"a named pipe that nobody reads", scratch / "pipe",
       [](const ScratchDirectory& dir) { mkfifo((dir / "pipe").c_str(), 0644); }, "I/O error 6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The missing folder and /dev/full need no preparation. Their null becomes an empty
    // std::function, which must not be called.
    if (c.prepare) c.prepare(scratch);
    // Taken after the preparation and anew for each case, so that only what the export itself adds
    // or removes makes a difference.
    const std::vector<std::string> before = scratch.Entries();
    EXPECT_THAT(
        [&] { ExportToFile(TestFileSystem(), TypedPath(c.name), "CP1251", ListOf({kTver}), u'.'); },
        ThrowsMessage<EInOutError>(c.message));
    EXPECT_EQ(scratch.Entries(), before);
  }
  EXPECT_EQ(ReadFile(scratch / "kept.txt"), "kept");
}

// A pipe with a reader takes the report as a file would.
TEST(TextExport, WritesToANamedPipeThatSomeoneReads) {
  const ScratchDirectory scratch;
  ASSERT_EQ(mkfifo((scratch / "pipe").c_str(), 0644), 0);
  // The reading end has to be open first, or the export is refused as in the test above. Without
  // O_NONBLOCK this open would wait for a writer, which is this same thread further down.
  const int reader = open((scratch / "pipe").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ExportToFile(TestFileSystem(), TypedPath(scratch / "pipe"), "CP1251", ListOf({kTver}), u'.');
  std::string report(4096, '\0');
  const ssize_t count = read(reader, report.data(), report.size());
  close(reader);
  ASSERT_GT(count, 0);
  report.resize(static_cast<std::size_t>(count));
  // Seven bytes are the five of the name and the CR LF that ends the first line.
  EXPECT_EQ(report.substr(0, 7), "\xD2\xE2\xE5\xF0\xFC\r\n");
}

// A write that fails halfway is answered like a name that cannot be opened.
TEST(ExportCities, AnswersAFullDiskWithTheOneLine) {
  // The console is given the file name as the line the user types. /dev/full can be opened, and it
  // is the writing that fails.
  TestConsole console({"/dev/full\n"});
  ExportCities(console.dialogue, TestFileSystem(), ListOf({kTver}), u',');
  // The comparison covers the whole output, the prompt and one line of error, so a second message
  // or a system error number would fail it. The exception must not leave ExportCities either.
  EXPECT_EQ(console.Written(), "Введите имя файла для экспорта:\r\nОшибка записи в файл!\r\n");
}

}  // namespace
}  // namespace tarvila::test

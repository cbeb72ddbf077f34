/*
 * Runs RotatingFile against real files in a temporary folder. The newest lines are in marlow.log,
 * and higher numbers hold older ones. Tests often plant files before opening, because the size
 * found at open counts towards the limit, then append lines and look at names, contents or tail.
 * The later ones cover failures, access modes and reading back across several files.
 */
#include "fin_log/rotate.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "temp_folder.hpp"

namespace {

namespace fs = std::filesystem;
using fin_log::rotate::RotatingFile;
using fin_log::testing::read_file;
using fin_log::testing::TempFolder;
using fin_log::testing::write_file;

// GoogleTest makes a new fixture object for each test, so each starts with a folder of its own.
class RotatingFileTest : public ::testing::Test {
 protected:
  RotatingFile open(std::uint64_t limit, std::size_t keep) {
    auto file = RotatingFile::open(dir_.path(), "marlow", limit, keep);
    EXPECT_TRUE(file) << file.error().message();
    return std::move(*file);
  }
  fs::path at(const std::string& name) const { return dir_.path() / name; }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(dir_.path()))
      out.push_back(entry.path().filename());
    // The directory iterator gives no fixed order. Sorted, "marlow.1.log" comes before
    // "marlow.log", since digits sort before letters.
    std::sort(out.begin(), out.end());
    return out;
  }

  TempFolder dir_;
};

TEST_F(RotatingFileTest, RotatesOnlyWhenTheLineWouldPassTheLimit) {
  struct Case {
    std::size_t line_bytes;
    bool rotates;
  };
  // A line costs its bytes plus a line feed. 999,990 + 9 + 1 is exactly 1,000,000 and still fits;
  // with 10 bytes it would be 1,000,001, so the file rotates first.
  for (const Case c : {Case{9, false}, Case{10, true}}) {
    SCOPED_TRACE(c.line_bytes);
    // Clears what the previous case left, so that a marlow.1.log found below comes from this case.
    fs::remove_all(dir_.path());
    fs::create_directories(dir_.path());
    write_file(at("marlow.log"), std::string(999'990, 'x'));
    auto file = open(1'000'000, 5);
    const std::string line(c.line_bytes, 'y');
    ASSERT_TRUE(file.append(line));
    EXPECT_EQ(fs::exists(at("marlow.1.log")), c.rotates);
    if (c.rotates) {
      EXPECT_EQ(fs::file_size(at("marlow.1.log")), 999'990u);
      EXPECT_EQ(read_file(at("marlow.log")), line + "\n");
    } else {
      EXPECT_EQ(fs::file_size(at("marlow.log")), 1'000'000u);
    }
  }
}

TEST_F(RotatingFileTest, AnEmptyFileTakesALineLongerThanTheLimit) {
  auto file = open(10, 5);
  // 51 bytes pass the limit of 10, but rotating an empty file would gain nothing, so the line goes
  // in whole. The next line then finds a file over the limit and rotates it.
  ASSERT_TRUE(file.append(std::string(50, 'a')));
  EXPECT_EQ(names(), std::vector<std::string>{"marlow.log"});
  ASSERT_TRUE(file.append("b"));
  EXPECT_EQ(read_file(at("marlow.1.log")), std::string(50, 'a') + "\n");
  EXPECT_EQ(read_file(at("marlow.log")), "b\n");
}

TEST_F(RotatingFileTest, SixRotationsKeepExactlySixFiles) {
  auto file = open(1, 5);  // every line after the first rotates
  for (int i = 1; i <= 7; ++i) ASSERT_TRUE(file.append("line " + std::to_string(i)));
  EXPECT_EQ(names(), (std::vector<std::string>{"marlow.1.log", "marlow.2.log", "marlow.3.log",
                                               "marlow.4.log", "marlow.5.log", "marlow.log"}));
  EXPECT_EQ(read_file(at("marlow.log")), "line 7\n");
  EXPECT_EQ(read_file(at("marlow.1.log")), "line 6\n");
  EXPECT_EQ(read_file(at("marlow.5.log")), "line 2\n");
}

TEST_F(RotatingFileTest, KeepZeroIsTakenAsOne) {
  auto file = open(1, 0);
  for (const char* line : {"a", "b", "c"}) ASSERT_TRUE(file.append(line));
  // With keep taken as 1, the second rotation replaces the file holding "a".
  EXPECT_EQ(names(), (std::vector<std::string>{"marlow.1.log", "marlow.log"}));
  EXPECT_EQ(file.tail(10), "b\nc");
}

TEST_F(RotatingFileTest, SizeCountsFromTheLengthFoundAtOpen) {
  // These 6 bytes are there before the open. A count starting from zero would let the file grow
  // past its limit.
  write_file(at("marlow.log"), "12345\n");
  auto file = open(10, 5);
  ASSERT_TRUE(file.append("abc"));  // 6 + 4 = 10: fits
  EXPECT_FALSE(fs::exists(at("marlow.1.log")));
  ASSERT_TRUE(file.append(""));  // 10 + 1 passes the limit
  EXPECT_EQ(read_file(at("marlow.1.log")), "12345\nabc\n");
  EXPECT_EQ(read_file(at("marlow.log")), "\n");
}

TEST_F(RotatingFileTest, AFailedRenameWritesNothing) {
  write_file(at("marlow.log"), "old\n");
  write_file(at("marlow.1.log"), "older\n");
  fs::create_directories(at("marlow.2.log") / "busy");  // cannot be removed or replaced
  // With keep at 2, the append has to move marlow.1.log onto marlow.2.log, which is a folder with
  // something in it. That step fails, and both older texts must still be under their own names,
  // with "new" in neither.
  auto file = open(1, 2);
  const auto result = file.append("new");
  ASSERT_FALSE(result);
  EXPECT_EQ(read_file(at("marlow.log")), "old\n");
  EXPECT_EQ(read_file(at("marlow.1.log")), "older\n");
}

TEST_F(RotatingFileTest, OpenMakesMissingFoldersAndReportsWhatStopsIt) {
  const auto nested = dir_.path() / "a" / "b";
  ASSERT_TRUE(RotatingFile::open(nested, "marlow", 100, 5));
  EXPECT_TRUE(fs::exists(nested / "marlow.log"));

  write_file(at("plain"), "");
  // A plain file in the middle of the path can't hold a folder, so open returns the system's
  // error.
  const auto blocked = RotatingFile::open(at("plain") / "sub", "marlow", 100, 5);
  ASSERT_FALSE(blocked);
  EXPECT_EQ(blocked.error().message(), "Not a directory");
}

unsigned mode_of(const fs::path& path) {
  struct stat st {};
  // 01000 lies outside the 0777 mask, so a path that can't be read never equals an expected mode.
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 01000;
}

TEST_F(RotatingFileTest, TheFolderAndItsFilesAreTheOwnersAlone) {
  // Under 022, files are commonly made as 0644 and folders as 0755, so the stricter modes below
  // must come from the class. The umask belongs to the whole process, hence the restore at the
  // end.
  const mode_t old_umask = ::umask(022);
  {
    auto file = RotatingFile::open(at("Logs"), "marlow", 10, 5);
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->append("first line"));
    // The first line already takes 11 bytes against a limit of 10, so this one rotates and leaves
    // a marlow.1.log to check.
    ASSERT_TRUE(file->append("second line"));
  }
  EXPECT_EQ(mode_of(at("Logs")), 0700u);
  EXPECT_EQ(mode_of(at("Logs/marlow.log")), 0600u);
  EXPECT_EQ(mode_of(at("Logs/marlow.1.log")), 0600u);

  // What an earlier build left readable to everyone is closed at the next open.
  for (const char* name : {"Logs", "Logs/marlow.log", "Logs/marlow.1.log"}) {
    ASSERT_EQ(::chmod(at(name).c_str(), name == std::string("Logs") ? 0755 : 0644), 0);
  }
  // Nothing is appended this time: open alone has to tighten the folder, the current file and the
  // rotated one.
  ASSERT_TRUE(RotatingFile::open(at("Logs"), "marlow", 10, 5));
  EXPECT_EQ(mode_of(at("Logs")), 0700u);
  EXPECT_EQ(mode_of(at("Logs/marlow.log")), 0600u);
  EXPECT_EQ(mode_of(at("Logs/marlow.1.log")), 0600u);
  ::umask(old_umask);
}

TEST_F(RotatingFileTest, TailReadsBackAcrossFiles) {
  write_file(at("marlow.1.log"), "r1\nr2\nr3\nr4\nr5\n");
  write_file(at("marlow.log"), "c1\n");
  const auto file = open(1'000'000, 5);
  // One line comes from the current file and two from the end of the older one, joined oldest
  // first without a final line feed.
  EXPECT_EQ(file.tail(3), "r4\nr5\nc1");
  EXPECT_EQ(file.tail(0), "");
  EXPECT_EQ(file.tail(100), "r1\nr2\nr3\nr4\nr5\nc1");
}

TEST_F(RotatingFileTest, TailSplitsLinesLikeTheWriterWritesThem) {
  // There is no marlow.1.log or marlow.2.log, so tail has to read past gaps in the numbers.
  write_file(at("marlow.3.log"), "gap\r\nskipped over\r\n");
  write_file(at("marlow.log"), "a\r\n\nb\rc\nlast");
  const auto file = open(1'000'000, 5);
  // Only a \r right before a line feed is dropped; the one inside "b\rc" stays. The empty line
  // counts, and so does the last one without a line feed, which makes four.
  EXPECT_EQ(file.tail(4), "a\n\nb\rc\nlast");
  EXPECT_EQ(file.tail(6), "gap\nskipped over\na\n\nb\rc\nlast");
}

TEST_F(RotatingFileTest, TailReadsBadBytesAsReplacementCharacters) {
  // The two bytes begin a three-byte character that never ends; together they become one
  // replacement character.
  write_file(at("marlow.log"), "ok\ncut \xe2\x80\n");
  EXPECT_EQ(open(1'000'000, 5).tail(2), "ok\ncut \uFFFD");
}

}  // namespace

/*
 * Checks the atomic writers against a real file system: after a success, a refusal or a forced
 * failure, the folder must hold exactly what is expected. Two fixtures supply the folders, one for
 * writes to a given path and one for writes through an open folder descriptor. Failures are forced
 * by fail_file_step_for_tests, which takes a step and which run of it is to fail, with 0 to switch
 * it off. That setting outlives a test, so it has to be reset. Most tests compare a listing taken
 * before with one taken after, which also shows leftover temporaries. Short tests of the fixed
 * clock and of private folders are here too.
 */
#include "fin_core/atomic_file.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include "fin_core/clock.hpp"
#include "fin_core/file_io.hpp"
#include "fin_core/testing/temp_folder.hpp"

namespace fs = std::filesystem;

namespace {

std::string read(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Gives each test an empty folder named after the process, so test programs running side by side
// do not meet.
class AtomicFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("fin-core-atomic-" + std::to_string(::getpid()));
    // The tests of one process share the name, and an earlier run may have left a folder behind.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    // Resets the forced failure even when an ASSERT left the test early.
    fin_core::fail_file_step_for_tests(fin_core::FileStep::Write, 0);
    fs::remove_all(dir_);
  }
  // Counts hidden names too, so a temporary left behind shows up as a second entry.
  std::size_t entries() const {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
  }
  fs::path dir_;
};

TEST_F(AtomicFile, WritesAndReplaces) {
  const auto target = dir_ / "a.json";
  ASSERT_TRUE(fin_core::write_atomic(target, "one"));
  ASSERT_TRUE(fin_core::write_atomic(target, "two"));
  EXPECT_EQ(read(target), "two");
  EXPECT_EQ(entries(), 1u);
}

// Fails each step in turn on its first run. The old bytes must still be there, and the target must
// be the single entry.
TEST_F(AtomicFile, EveryFailedStepKeepsTheOldFileAndNoTemporary) {
  const auto target = dir_ / "a.json";
  ASSERT_TRUE(fin_core::write_atomic(target, "old"));
  for (auto step :
       {fin_core::FileStep::Write, fin_core::FileStep::Fsync, fin_core::FileStep::Rename}) {
    SCOPED_TRACE(static_cast<int>(step));
    fin_core::fail_file_step_for_tests(step, 1);
    const auto r = fin_core::write_atomic(target, "new");
    ASSERT_FALSE(r);
    // The system's text for EIO, the error the forced failure reports.
    EXPECT_EQ(r.error(), "Input/output error");
    EXPECT_EQ(read(target), "old");
    EXPECT_EQ(entries(), 1u);
  }
}

// A crash between the write and the rename leaves a temporary; the next start removes it, and
// nothing else.
TEST_F(AtomicFile, TheTemporariesOfInterruptedWritesAreRemoved) {
  // Each name is paired with whether it is to be removed. The two that go carry exactly 16
  // lowercase hex digits in one of the two temporary forms; the others each miss by one detail.
  const std::pair<const char*, bool> names[] = {
      {".marlow-0123456789abcdef.tmp", true},
      {".report.csv.tmp-fedcba9876543210", true},
      {".marlow-0123456789abcde.tmp", false},   // 15 digits
      {".marlow-0123456789ABCDEF.tmp", false},  // not the writer's digits
      {"marlow-0123456789abcdef.tmp", false},   // not hidden
      {".report.csv.tmp-fedcba98765432", false},
      {".tmp-fedcba9876543210", false},
      {"report.csv", false},
      {".marlow-backup-2026-01-04-020000.db.partial", false},
  };
  for (const auto& [name, _] : names) {
    std::ofstream(dir_ / name) << "part";
  }
  fs::create_directory(dir_ / ".marlow-1111111111111111.tmp");  // a folder is never removed
  // Its name fits the pattern, so it is the file type that must save it.
  fs::create_symlink(dir_ / "report.csv", dir_ / ".marlow-2222222222222222.tmp");  // nor a link
  const fin_core::file_io::Fd dir(::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // Two for the two names marked true. The folder and the link fit by name but are not counted.
  EXPECT_EQ(fin_core::remove_interrupted_writes(dir.get()), 2u);
  for (const auto& [name, removed] : names) EXPECT_EQ(fs::exists(dir_ / name), !removed) << name;
  EXPECT_TRUE(fs::is_directory(dir_ / ".marlow-1111111111111111.tmp"));
  EXPECT_TRUE(fs::is_symlink(dir_ / ".marlow-2222222222222222.tmp"));
  // A bad descriptor is answered with nothing removed.
  EXPECT_EQ(fin_core::remove_interrupted_writes(-1), 0u);
}

TEST_F(AtomicFile, NeverReplacingKeepsWhatIsThereByEitherWay) {
  // The second pass makes the file system's links unavailable, as on some shares.
  for (const bool by_link : {false, true}) {
    SCOPED_TRACE(by_link);
    // Both passes use the same names, so the second must start from an empty folder.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    const auto target = dir_ / "000001.mch";
    const fin_core::AtomicWrite once{.replace = false, .sync = true, .perms = fs::perms::owner_all};
    // The pass with by_link true is the one in which links are made to fail.
    if (by_link) fin_core::fail_file_step_for_tests(fin_core::FileStep::NoLinks, 1);
    ASSERT_TRUE(fin_core::write_file_atomic(target, "first", once));
    const auto again = fin_core::write_file_atomic(target, "second", once);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error(), std::errc::file_exists);
    EXPECT_EQ(read(target), "first");
    // The refused write has cleaned up after itself: the target is alone.
    EXPECT_EQ(entries(), 1u);
    // A dangling link holds the name too.
    fs::create_symlink(dir_ / "nowhere", dir_ / "000002.mch");
    EXPECT_FALSE(fin_core::write_file_atomic(dir_ / "000002.mch", "x", once));
    // Had the link been followed, the write would have created this file.
    EXPECT_FALSE(fs::exists(dir_ / "nowhere"));
  }
  fin_core::fail_file_step_for_tests(fin_core::FileStep::NoLinks, 0);
}

// Asked for 0666 under a mask of 022, the file gets 0644. write_atomic takes no permissions and
// gives 0600.
TEST_F(AtomicFile, NewFilesGetTheAskedPermissionsLessTheMask) {
  // The mask belongs to the whole process, so the old one is kept and put back.
  const mode_t old = ::umask(022);
  const fin_core::AtomicWrite shared{.replace = true,
                                     .sync = false,
                                     .perms = fs::perms::owner_read | fs::perms::owner_write |
                                              fs::perms::group_read | fs::perms::group_write |
                                              fs::perms::others_read | fs::perms::others_write};
  ASSERT_TRUE(fin_core::write_file_atomic(dir_ / "a", "x", shared));
  ASSERT_TRUE(fin_core::write_atomic(dir_ / "b", "x"));
  ::umask(old);
  EXPECT_EQ(fs::status(dir_ / "a").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                fs::perms::others_read);
  EXPECT_EQ(fs::status(dir_ / "b").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

// The missing parent is reported, not created.
TEST_F(AtomicFile, MissingFolderIsAnError) {
  const auto r = fin_core::write_atomic(dir_ / "no" / "a.json", "x");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "No such file or directory");
}

// The date moves when set() is called and not with the real time.
TEST(Clock, FixedClockStandsStill) {
  fin_core::FixedClock clock(*fin_core::day::parse_day("2026-02-15"));
  EXPECT_EQ(fin_core::day::format_day(clock.today()), "2026-02-15");
  clock.set(*fin_core::day::parse_day("2026-03-01"));
  EXPECT_EQ(fin_core::day::format_day(clock.today()), "2026-03-01");
}

}  // namespace

namespace {

using fin_core::FileStep;
using fin_core::testing::TempFolder;

// "Budget.csv", "Budget (2).csv", ...
std::string budget_csv(std::uint64_t n) {
  return n == 1 ? "Budget.csv" : "Budget (" + std::to_string(n) + ").csv";
}

// Every entry of `dir` with what it holds: a file's bytes and mode, a folder or a link's target.
std::map<std::string, std::string> listing(const fs::path& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) {
    const auto name = e.path().filename().string();
    // Asked first, because is_directory follows links and would list a link to a folder as a
    // folder.
    if (e.is_symlink()) {
      out[name] = "link to " + fs::read_symlink(e.path()).string();
    } else if (e.is_directory()) {
      out[name] = "folder";
    } else {
      struct stat st {};
      ::stat(e.path().c_str(), &st);
      char mode[8];
      // The mask leaves at most four octal digits, which fit the buffer with the ending zero.
      std::snprintf(mode, sizeof mode, "%04o", st.st_mode & 07777);
      out[name] = std::string(mode) + " " + fin_core::testing::read_file(e.path());
    }
  }
  return out;
}

// Inside these tests the plain name NewFile means this fixture, so the class under test is written
// fin_core::NewFile. The folder outside_ lies beside dir_ to show any write that escapes.
class NewFile : public ::testing::Test {
 protected:
  void TearDown() override { fin_core::fail_file_step_for_tests(FileStep::Write, 0); }
  // The folder as the writers take it: open.
  static fin_core::file_io::Fd open(const fs::path& folder) {
    return fin_core::file_io::Fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  }
  // Must stay ahead of dir_ and outside_, whose initialisers use it.
  TempFolder tmp_;
  fs::path dir_ = tmp_ / "Exports";
  fs::path outside_ = tmp_ / "outside";
  void SetUp() override {
    fs::create_directory(dir_);
    fs::create_directory(outside_);
  }
};

// Candidates are tried from 1 upwards, and whatever holds a name, even a folder or a dangling
// link, makes it taken. With just the second name taken, the first is still chosen.
TEST_F(NewFile, TakesTheFirstFreeNameWithoutTouchingWhatIsThere) {
  struct Case {
    const char* what;
    std::function<void(const fs::path& dir, const fs::path& outside)> before;
    const char* chosen;
  };
  const Case cases[] = {
      {"empty folder", [](auto&, auto&) {}, "Budget.csv"},
      {"first two taken",
       [](auto& d, auto&) {
         fin_core::testing::write_file(d / "Budget.csv", "a");
         fin_core::testing::write_file(d / "Budget (2).csv", "b");
       },
       "Budget (3).csv"},
      {"only the second taken",
       [](auto& d, auto&) { fin_core::testing::write_file(d / "Budget (2).csv", "b"); },
       "Budget.csv"},
      {"a folder in the way", [](auto& d, auto&) { fs::create_directory(d / "Budget.csv"); },
       "Budget (2).csv"},
      {"a dangling link out of the folder",
       [](auto& d, auto& o) { fs::create_symlink(o / "stolen.csv", d / "Budget.csv"); },
       "Budget (2).csv"},
      {"a link to a file outside",
       [](auto& d, auto& o) {
         fin_core::testing::write_file(o / "kept.csv", "kept");
         fs::create_symlink(o / "kept.csv", d / "Budget.csv");
       },
       "Budget (2).csv"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // SetUp runs once for the whole table, so each case has to clear the folders itself.
    fs::remove_all(dir_);
    fs::remove_all(outside_);
    fs::create_directory(dir_);
    fs::create_directory(outside_);
    c.before(dir_, outside_);
    // The expected listing is the one from before plus a single new entry, so a change to anything
    // else fails the comparison.
    auto want = listing(dir_);
    const auto outside_before = listing(outside_);
    // The temporary descriptor lives to the end of the full expression, so the folder stays open
    // during the write.
    const auto written = fin_core::write_new(open(dir_).get(), budget_csv, "new bytes");
    ASSERT_TRUE(written) << written.error();
    EXPECT_EQ(*written, c.chosen);
    want[c.chosen] = "0600 new bytes";
    EXPECT_EQ(listing(dir_), want);
    // Shows that no link was followed out of the folder.
    EXPECT_EQ(listing(outside_), outside_before);
  }
}

// Eight threads race through one shared descriptor. Each writes its own slot of paths, so the
// vector needs no lock.
TEST_F(NewFile, SavesAtTheSameMomentGetTheirOwnNames) {
  constexpr int writers = 8;
  std::vector<std::thread> threads;
  std::vector<std::string> paths(writers);
  const auto dir = open(dir_);
  for (int i = 0; i < writers; ++i) {
    threads.emplace_back([&, i] {
      auto r = fin_core::write_new(dir.get(), budget_csv, "writer " + std::to_string(i));
      // An error text takes the place of a name here and makes the listing differ below.
      paths[i] = r ? *r : r.error();
    });
  }
  for (auto& t : threads) t.join();
  std::map<std::string, std::string> want;
  for (int i = 0; i < writers; ++i) want[paths[i]] = "0600 writer " + std::to_string(i);
  EXPECT_EQ(listing(dir_), want);  // eight names, each holding its own writer's bytes
  EXPECT_EQ(want.count("Budget.csv"), 1u);
  // Eight writers reach "Budget (8).csv".
  EXPECT_EQ(want.count(budget_csv(writers)), 1u);
}

// Fails the first run of a step, then the second and so on, until a write gets through because it
// has fewer runs than n. That covers each point of failure without knowing their number.
TEST_F(NewFile, EveryFailedStepLeavesTheFolderAsItWas) {
  fin_core::testing::write_file(dir_ / "Budget.csv", "old");  // so the link is tried twice
  // 2.5 MiB.
  const std::string bytes((5u << 20) / 2, 'x');               // written in several pieces
  const auto before = listing(dir_);
  for (auto step : {FileStep::Write, FileStep::Fsync, FileStep::Link}) {
    int failed = 0;
    for (int n = 1;; ++n) {
      SCOPED_TRACE(testing::Message() << "step " << static_cast<int>(step) << ", n " << n);
      fin_core::fail_file_step_for_tests(step, n);
      const auto r = fin_core::write_new(open(dir_).get(), budget_csv, bytes);
      // Switched off before the result is looked at, so a failure that did not fire cannot reach
      // the next round.
      fin_core::fail_file_step_for_tests(step, 0);
      if (r) {
        EXPECT_EQ(*r, "Budget (2).csv");  // the fault did not fire: done
        // Puts the folder back to the state in before for the next step.
        fs::remove(dir_ / *r);
        break;
      }
      ++failed;
      EXPECT_EQ(r.error(), "Input/output error");
      EXPECT_EQ(listing(dir_), before);
    }
    // Guards against a loop that passes without failing anything: the write runs in several pieces
    // and the link is tried for two names, so both must fail at least twice.
    EXPECT_GE(failed, step == FileStep::Fsync ? 1 : 2);
  }
}

TEST_F(NewFile, ContentMadePieceByPiece) {
  // Builds a writer of three pieces that gives up before piece fail_after. With -1 no index
  // matches and all three are written.
  const auto pieces = [](int fail_after) {
    return [fail_after](const fin_core::PutPiece& put) -> tl::expected<void, std::string> {
      for (int i = 0; i < 3; ++i) {
        if (i == fail_after) return tl::unexpected(std::string("the books did not read"));
        // A failed put is handed back at once, so its error becomes the writer's answer.
        if (auto done = put("piece " + std::to_string(i) + ";"); !done) return done;
      }
      return {};
    };
  };
  const auto dir = open(dir_);
  const auto written = fin_core::write_new(dir.get(), budget_csv, pieces(-1));
  ASSERT_TRUE(written) << written.error();
  EXPECT_EQ(listing(dir_),
            (std::map<std::string, std::string>{{"Budget.csv", "0600 piece 0;piece 1;piece 2;"}}));
  // The writer's own failure is answered as it is, and leaves nothing behind.
  const auto failed = fin_core::write_new(dir.get(), budget_csv, pieces(2));
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "the books did not read");
  // Now a write step fails rather than the writer, so the answer is the system's text.
  fin_core::fail_file_step_for_tests(FileStep::Write, 2);
  const auto broken = fin_core::write_new(dir.get(), budget_csv, pieces(-1));
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error(), "Input/output error");
  EXPECT_EQ(listing(dir_),
            (std::map<std::string, std::string>{{"Budget.csv", "0600 piece 0;piece 1;piece 2;"}}));
}

// A name that is empty, is ".." or leads out of the folder is an error, not a taken name to be
// passed over.
TEST_F(NewFile, RefusesNamesOutsideTheFolderAndMissingFolders) {
  const std::pair<std::string, std::string> cases[] = {
      {"../escape.csv", "Invalid argument"},
      {"..", "Invalid argument"},
      {"", "Invalid argument"},
  };
  for (const auto& [name, want] : cases) {
    SCOPED_TRACE(name);
    const auto r = fin_core::write_new(
        open(dir_).get(), [&](std::uint64_t) { return name; }, "x");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), want);
  }
  // A later candidate that leaves the folder is refused as well.
  fin_core::testing::write_file(dir_ / "a.csv", "a");
  const auto before = listing(dir_);
  // The first candidate is taken, so the second is reached and has to be checked in its turn.
  const auto later = fin_core::write_new(
      open(dir_).get(), [](std::uint64_t n) { return n == 1 ? std::string("a.csv") : "../b.csv"; },
      "x");
  ASSERT_FALSE(later);
  EXPECT_EQ(later.error(), "Invalid argument");
  EXPECT_EQ(listing(dir_), before);
  EXPECT_TRUE(fs::is_empty(outside_));
  EXPECT_FALSE(fs::exists(tmp_ / "b.csv"));

  // A folder removed since it was opened takes no new file.
  fs::create_directory(tmp_ / "gone");
  // Opened before the removal, so the descriptor is still good and the error comes from creating
  // the file.
  const auto gone = open(tmp_ / "gone");
  fs::remove(tmp_ / "gone");
  const auto missing = fin_core::write_new(gone.get(), budget_csv, "x");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "No such file or directory");
}

// Three answers are told apart: true for made, false for a name already held, and an error for a
// name that is not allowed.
TEST_F(NewFile, CreatingOneNameAnswersWhetherItWasFree) {
  fin_core::testing::write_file(dir_ / "taken.csv", "old");
  fs::create_symlink(outside_ / "stolen.csv", dir_ / "dangling.csv");
  // Taken before the calls; the one file that may be added is entered after them.
  auto want = listing(dir_);
  const fin_core::file_io::Fd dir(::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  const std::pair<std::string, std::string> cases[] = {
      {"taken.csv", "taken"},
      {"dangling.csv", "taken"},
      {"../escape.csv", "Invalid argument"},
      {"free.csv", "made"},
  };
  for (const auto& [name, outcome] : cases) {
    SCOPED_TRACE(name);
    const auto made = fin_core::create_at(dir.get(), name, "new bytes");
    // Folds the three answers into one text, so the table can state each in a word.
    EXPECT_EQ(made ? (*made ? "made" : "taken") : made.error(), outcome);
  }
  want["free.csv"] = "0600 new bytes";
  EXPECT_EQ(listing(dir_), want);  // nothing replaced, followed or left behind
  EXPECT_TRUE(fs::is_empty(outside_));
}

// The file made new is the only one ever placed: whatever is put at its first name meanwhile
// stays there unopened and is not placed, whether the file system has links or not, and one
// never placed is gone when it ends.
TEST_F(NewFile, OnlyTheFileItMadeIsPlaced) {
  using fin_core::testing::read_file;
  using fin_core::testing::write_file;
  for (const bool links : {true, false}) {
    SCOPED_TRACE(links ? "with links" : "without links");
    fs::remove_all(dir_);
    fs::create_directory(dir_);
    const auto dir = open(dir_);
    auto file = fin_core::NewFile::make(dir.get(), ".partial");
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->write("ours"));
    // The four bytes of "ours".
    ASSERT_EQ(file->flush(), 4u);
    EXPECT_TRUE(file->named(".partial"));
    // Another file now stands at the same name, so a check by name alone would take it for ours.
    fs::remove(dir_ / ".partial");
    write_file(dir_ / ".partial", "someone else's");
    EXPECT_FALSE(file->named(".partial"));
    if (!links) fin_core::fail_file_step_for_tests(FileStep::NoLinks, 1);
    const auto placed = file->place_as("final");
    fin_core::fail_file_step_for_tests(FileStep::NoLinks, 0);
    ASSERT_FALSE(placed);
    EXPECT_EQ(placed.error(), fin_core::file_io::kReplaced);
    // The refused placing must not have put the stranger's file at the final name.
    EXPECT_FALSE(fs::exists(dir_ / "final"));
    EXPECT_EQ(read_file(dir_ / ".partial"), "someone else's");
  }

  const auto dir = open(dir_);
  {
    // The block ends the file's life before the checks on what became of its first name.
    auto file = fin_core::NewFile::make(dir.get(), ".other");
    ASSERT_TRUE(file);
    fs::rename(dir_ / ".other", dir_ / "moved");
    // The file left at .partial by the loop serves as the stranger, linked in at the name our file
    // was moved from.
    fs::create_hard_link(dir_ / ".partial", dir_ / ".other");
    const auto replaced = file->replace_as("final");
    ASSERT_FALSE(replaced);
    EXPECT_EQ(replaced.error(), fin_core::file_io::kReplaced);
    write_file(dir_ / "final", "taken");
    // make does not open a file that exists, nor accept a name outside the folder. Its errors are
    // errno values, not texts.
    EXPECT_EQ(fin_core::NewFile::make(dir.get(), "final").error(), EEXIST);
    EXPECT_EQ(fin_core::NewFile::make(dir.get(), "../out").error(), EINVAL);
  }
  // Not placed: its first name went with it, but only where it still named it.
  EXPECT_TRUE(fs::exists(dir_ / ".other"));
  {
    // Untouched and never placed, so its own name goes when the block ends.
    auto file = fin_core::NewFile::make(dir.get(), ".gone");
    ASSERT_TRUE(file);
  }
  EXPECT_FALSE(fs::exists(dir_ / ".gone"));
}

TEST(PrivateFolders, CreatesMissingParentsForTheOwnerOnly) {
  TempFolder tmp;
  const auto deep = tmp / "data" / "Exports" / "2026";
  ASSERT_TRUE(fin_core::file_io::open_folder_no_links(deep, true, 0700));
  ASSERT_TRUE(fin_core::file_io::open_folder_no_links(deep, true, 0700));  // already there: fine
  // Each level made on the way is checked, not just the last.
  for (const auto& p : {tmp / "data", tmp / "data" / "Exports", deep}) {
    struct stat st {};
    ASSERT_EQ(::stat(p.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u) << p;
  }
  fin_core::testing::write_file(tmp / "file", "x");
  // A regular file stands where a folder is needed, so the walk stops there with ENOTDIR.
  const auto blocked =
      fin_core::file_io::open_folder_no_links(tmp / "file" / "Exports", true, 0700);
  ASSERT_FALSE(blocked);
  EXPECT_EQ(blocked.error(), ENOTDIR);
}

}  // namespace

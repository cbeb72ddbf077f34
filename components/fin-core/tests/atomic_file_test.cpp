#include "fin_core/atomic_file.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <sys/stat.h>

#include "fin_core/clock.hpp"

namespace fs = std::filesystem;

namespace {

std::string read(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class AtomicFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("fin-core-atomic-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    fin_core::fail_file_step_for_tests(fin_core::FileStep::Write, 0);
    fs::remove_all(dir_);
  }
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

TEST_F(AtomicFile, EveryFailedStepKeepsTheOldFileAndNoTemporary) {
  const auto target = dir_ / "a.json";
  ASSERT_TRUE(fin_core::write_atomic(target, "old"));
  for (auto step :
       {fin_core::FileStep::Write, fin_core::FileStep::Fsync, fin_core::FileStep::Rename}) {
    SCOPED_TRACE(static_cast<int>(step));
    fin_core::fail_file_step_for_tests(step, 1);
    const auto r = fin_core::write_atomic(target, "new");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "Input/output error");
    EXPECT_EQ(read(target), "old");
    EXPECT_EQ(entries(), 1u);
  }
}

TEST_F(AtomicFile, NeverReplacingKeepsWhatIsThereByEitherWay) {
  // The second pass makes the file system's no-replace rename unavailable, as on some shares.
  for (const bool by_link : {false, true}) {
    SCOPED_TRACE(by_link);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    const auto target = dir_ / "000001.mch";
    const fin_core::AtomicWrite once{.replace = false, .sync = true, .perms = fs::perms::owner_all};
    if (by_link) fin_core::fail_file_step_for_tests(fin_core::FileStep::NoReplaceRename, 1);
    ASSERT_TRUE(fin_core::write_file_atomic(target, "first", once));
    const auto again = fin_core::write_file_atomic(target, "second", once);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error(), std::errc::file_exists);
    EXPECT_EQ(read(target), "first");
    EXPECT_EQ(entries(), 1u);
    // A dangling link holds the name too.
    fs::create_symlink(dir_ / "nowhere", dir_ / "000002.mch");
    EXPECT_FALSE(fin_core::write_file_atomic(dir_ / "000002.mch", "x", once));
    EXPECT_FALSE(fs::exists(dir_ / "nowhere"));
  }
  fin_core::fail_file_step_for_tests(fin_core::FileStep::NoReplaceRename, 0);
}

TEST_F(AtomicFile, NewFilesGetTheAskedPermissionsLessTheMask) {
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

TEST_F(AtomicFile, MissingFolderIsAnError) {
  const auto r = fin_core::write_atomic(dir_ / "no" / "a.json", "x");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "No such file or directory");
}

TEST(Clock, FixedClockStandsStill) {
  fin_core::FixedClock clock(*fin_core::day::parse_day("2026-02-15"));
  EXPECT_EQ(fin_core::day::format_day(clock.today()), "2026-02-15");
  clock.set(*fin_core::day::parse_day("2026-03-01"));
  EXPECT_EQ(fin_core::day::format_day(clock.today()), "2026-03-01");
}

}  // namespace

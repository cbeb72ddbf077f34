// The write-ahead log folded into the store beside its own connection: a large commit returns
// without copying its pages into the file, the fold follows on its own, and a whole fold or a
// close meanwhile loses nothing.
#include <gtest/gtest.h>

#include "store_fixture.hpp"

namespace fin_db::testing {
namespace {

class LogFolderTest : public StoreTest {
 protected:
  // About 8 MB of pages in one commit, far past the fold's threshold.
  void write_large() {
    sql("CREATE TABLE IF NOT EXISTS big(x);"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
        "INSERT INTO big SELECT randomblob(4000) FROM n");
  }
  std::uintmax_t file_size(const char* name = "marlow.db") { return fs::file_size(dir / name); }
};

TEST_F(LogFolderTest, ALargeCommitLeavesTheFoldToItsOwnThread) {
  const auto before = file_size();
  {
    // While the fold is held back, the commit has copied nothing into the file.
    const auto paused = detail::DbAccess::impl(*db).folder->pause();
    write_large();
    EXPECT_EQ(file_size(), before);
  }
  EXPECT_TRUE(eventually([&] { return file_size() >= before + 8'000'000; }));
  EXPECT_EQ(q("SELECT count(*) FROM big"), "2000");
}

TEST_F(LogFolderTest, AWholeFoldAndACloseMeanwhileLoseNothing) {
  write_large();
  // Whatever the thread is doing, the whole log goes into the file.
  ASSERT_TRUE(db->checkpoint());
  EXPECT_EQ(file_size("marlow.db-wal"), 0u);
  write_large();
  db.reset();  // perhaps in the middle of a fold
  auto opened = Db::open_encrypted(dir / "marlow.db", kKey);
  ASSERT_TRUE(opened) << opened.error().text();
  db.emplace(std::move(*opened));
  EXPECT_EQ(q("SELECT count(*), sum(length(x)) FROM big"), "4000|16000000");
  EXPECT_EQ(q("PRAGMA integrity_check"), "ok");
}

}  // namespace
}  // namespace fin_db::testing

// What the store reads of its own file while a connection holds it keeps this process's locks on
// the file. Closing a descriptor of our own on it would drop them all, and another process's
// last connection (the assistant server's) would then fold and delete the log this one still
// writes into.
#include <unistd.h>

#include <functional>

#include "fin_core/file_io.hpp"
#include "fin_core/testing/process_locks.hpp"
#include "store_fixture.hpp"

namespace fin_db::testing {
namespace {

using fin_core::testing::locked_by_this_process;

TEST(StoreLocks, ReadingTheFileBesideItsConnectionKeepsTheProcesssLocks) {
  struct Way {
    const char* name;
    // Reads the store at `path` beside `db`; what it opened stays open until the check.
    std::function<std::optional<Db>(Db& db, const fs::path& path)> read;
  };
  const Way ways[] = {
      {"a reader opens",
       [](Db& db, const fs::path&) {
         auto reader = db.reader_opener().open();
         EXPECT_TRUE(reader) << reader.error().text();
         return reader ? std::optional<Db>(std::move(*reader)) : std::nullopt;
       }},
      {"the log folder's connection opens",
       [](Db& db, const fs::path& path) {
         // Far past the fold's threshold: its thread opens a connection of its own and copies
         // the pages into the file.
         EXPECT_EQ(exec(detail::DbAccess::conn(db),
                        "CREATE TABLE big(x); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT "
                        "i + 1 FROM n WHERE i < 2000) INSERT INTO big SELECT randomblob(4000) "
                        "FROM n"),
                   "");
         EXPECT_TRUE(eventually([&] { return fs::file_size(path) >= 8'000'000; }));
         return std::optional<Db>();
       }},
      {"the plain-file check",
       [](Db&, const fs::path& path) {
         EXPECT_FALSE(Db::is_plain_file(path));
         return std::optional<Db>();
       }},
      // A folder copied with hard links, or a link made on purpose, puts the store or its log
      // among outside files under another name.
      {"the file and its log read under other names",
       [](Db&, const fs::path& path) {
         for (const char* suffix : {"", "-wal", "-shm"}) {
           const fs::path other = path.parent_path() / ("x" + std::string(suffix) + ".csv");
           fs::create_hard_link(path.native() + suffix, other);
           EXPECT_EQ(fin_core::file_io::read_file(other, SIZE_MAX, "too large"),
                     tl::unexpected(std::string(fin_core::file_io::kStoreFile)))
               << suffix;
           auto folder = fin_core::file_io::open_chosen_folder(path.parent_path());
           EXPECT_EQ(fin_core::file_io::read_at(folder->get(), other.filename()),
                     tl::unexpected(std::string(fin_core::file_io::kStoreFile)));
           EXPECT_FALSE(fin_core::file_io::holds_at(folder->get(), other.filename(), ""));
         }
         return std::optional<Db>();
       }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    TempDir dir;
    const auto path = dir / "marlow.db";
    auto db = Db::open_encrypted(path, kKey);
    ASSERT_TRUE(db) << db.error().text();
    ASSERT_EQ(
        exec(detail::DbAccess::conn(*db), "INSERT INTO setting(key, value) VALUES ('a', 'b')"), "");
    ASSERT_TRUE(locked_by_this_process(path));  // the connection's own lock
    const auto kept = way.read(*db, path);
    EXPECT_TRUE(locked_by_this_process(path));
  }
}

}  // namespace
}  // namespace fin_db::testing

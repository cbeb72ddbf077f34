// What the store reads of its own file while a connection holds it keeps this process's locks on
// the file. Closing a descriptor of our own on it would drop them all, and another process's
// last connection (the assistant server's) would then fold and delete the log this one still
// writes into.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "store_fixture.hpp"

namespace fin_db::testing {
namespace {

// Whether another process sees a lock of this one on `path`. A forked child asks the kernel, and
// only the kernel: it holds no lock itself, and its descriptor is not this process's.
bool locked_by_this_process(const fs::path& path) {
  const pid_t self = ::getpid();
  const pid_t child = ::fork();
  if (child == 0) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;  // the whole file
    const bool held = fd >= 0 && ::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK &&
                      probe.l_pid == self;
    ::_exit(held ? 0 : 1);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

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

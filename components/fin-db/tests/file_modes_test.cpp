// The store's files on disk are the owner's alone, whatever the process's umask says.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "store_fixture.hpp"

namespace fin_db::testing {
namespace {

unsigned mode_of(const fs::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return 01000;  // missing
  return info.st_mode & 0777;
}

// Sets a loose umask for one test and puts the old one back.
struct LooseUmask {
  LooseUmask() : old(::umask(022)) {}
  ~LooseUmask() { ::umask(old); }
  mode_t old;
};

TEST(FileModes, TheStoreAndItsLogAreMadePrivateAndKeptSo) {
  LooseUmask loose;
  TempDir dir;
  const auto path = dir / "marlow.db";
  const auto expect_private = [&] {
    for (const char* suffix : {"", "-wal", "-shm"}) {
      SCOPED_TRACE(suffix);
      EXPECT_EQ(mode_of(path.native() + suffix), 0600u);
    }
  };
  auto db = Db::open_encrypted(path, kKey);
  ASSERT_TRUE(db) << db.error().text();
  ASSERT_TRUE(db->set_setting("a", "b"));
  expect_private();

  // An earlier build left its files readable by everyone (the log stays while a copy is open):
  // the next open closes them.
  for (const char* suffix : {"", "-wal", "-shm"}) {
    ASSERT_EQ(::chmod((path.native() + suffix).c_str(), 0644), 0);
  }
  auto again = Db::open_encrypted(path, kKey);
  ASSERT_TRUE(again) << again.error().text();
  EXPECT_EQ(again->get_setting("a").value(), "b");
  expect_private();
}

}  // namespace
}  // namespace fin_db::testing

// The file layer's guarded opener, for reading and for writing: what it refuses before anything
// is read or written, that a named pipe never makes it wait, and that the guarded store is known
// by its own file, wherever its folder goes. The "store" here is a plain file this process holds
// a POSIX lock on, as the engine holds its locks on the books: any descriptor of ours on it that
// is closed would drop that lock.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "fin_core/file_io.hpp"
#include "fin_core/testing/process_locks.hpp"
#include "fin_core/testing/temp_folder.hpp"

namespace {

namespace fs = std::filesystem;
namespace io = fin_core::file_io;
using fin_core::testing::locked_by_this_process;
using fin_core::testing::read_file;
using fin_core::testing::TempFolder;
using fin_core::testing::write_file;

const std::string kStore(io::kStoreFile);
const std::string kNotRegular(io::kNotRegularFile);

// A file locked by this process, as the engine locks the store, guarded while it lives.
class LockedStore {
 public:
  explicit LockedStore(const fs::path& path) {
    fs::create_directories(path.parent_path());
    write_file(path, "store bytes");
    write_file(path.native() + "-wal", "log bytes");
    fd_ = io::Fd(::open(path.c_str(), O_RDWR | O_CLOEXEC));
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    locked_ = ::fcntl(fd_.get(), F_SETLK, &lock) == 0;
    guard_.emplace(path);
  }
  bool locked() const { return locked_; }

 private:
  io::Fd fd_;
  bool locked_ = false;
  std::optional<io::StoreGuard> guard_;
};

std::string read_outcome(const io::Io<std::string>& read) {
  return read ? "read " + *read : read.error();
}

TEST(GuardedOpener, ReadsOnlyRegularFilesThatAreNotTheStore) {
  TempFolder dir;
  const auto store = dir / "data/marlow.db";
  const LockedStore locked(store);
  ASSERT_TRUE(locked.locked() && locked_by_this_process(store));
  write_file(dir / "plain.csv", "abc");

  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
    std::string refusing_links;  // read_file
    std::string through_links;   // read_file_through_links
  };
  const Case cases[] = {
      {"a regular file", [&](const fs::path& p) { write_file(p, "abc"); }, "read abc", "read abc"},
      {"a link to one", [&](const fs::path& p) { fs::create_symlink(dir / "plain.csv", p); },
       kNotRegular, "read abc"},
      {"a named pipe", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
       kNotRegular, kNotRegular},
      {"a folder", [](const fs::path& p) { fs::create_directory(p); }, kNotRegular, kNotRegular},
      {"a hard link to the store", [&](const fs::path& p) { fs::create_hard_link(store, p); },
       kStore, kStore},
      {"a link to the store", [&](const fs::path& p) { fs::create_symlink(store, p); }, kNotRegular,
       kStore},
      {"a hard link to its log",
       [&](const fs::path& p) { fs::create_hard_link(store.native() + "-wal", p); }, kStore,
       kStore},
      {"nothing", [](const fs::path&) {}, "No such file or directory", "No such file or directory"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = dir / ("x" + std::to_string(++n) + ".csv");
    c.make(path);
    EXPECT_EQ(read_outcome(io::read_file(path, SIZE_MAX, "")), c.refusing_links);
    EXPECT_EQ(read_outcome(io::read_file_through_links(path, SIZE_MAX, "")), c.through_links);
    EXPECT_TRUE(locked_by_this_process(store));
  }
  EXPECT_EQ(read_file(store), "store bytes");  // last: this read drops the lock
}

// The lock files, the log and a model's download are opened to write the same way: a file that
// is not there is made the owner's alone, one that is there is judged first.
TEST(GuardedOpener, WritesOnlyRegularFilesThatAreNotTheStore) {
  TempFolder dir;
  const auto store = dir / "data/marlow.db";
  const LockedStore locked(store);
  ASSERT_TRUE(locked.locked());
  write_file(dir / "kept.log", "one\n");
  fs::create_hard_link(store, dir / "store.log");
  fs::create_symlink(dir / "kept.log", dir / "link.log");
  fs::create_symlink(dir / "nowhere", dir / "dangling.log");
  ASSERT_EQ(::mkfifo((dir / "pipe.log").c_str(), 0600), 0);

  const auto append = [&](const char* name) -> std::string {
    auto fd = io::open_for_writing(dir / name, io::WriteOpen::append);
    if (!fd) return fd.error();
    return ::write(fd->get(), "two\n", 4) == 4 ? "written" : "not written";
  };
  EXPECT_EQ(append("kept.log"), "written");
  EXPECT_EQ(read_file(dir / "kept.log"), "one\ntwo\n");
  EXPECT_EQ(append("new.log"), "written");
  EXPECT_EQ(read_file(dir / "new.log"), "two\n");
  EXPECT_EQ(fs::status(dir / "new.log").permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(append("store.log"), kStore);
  EXPECT_EQ(append("link.log"), kNotRegular);
  EXPECT_EQ(append("dangling.log"), kNotRegular);
  EXPECT_FALSE(fs::exists(dir / "nowhere"));
  EXPECT_EQ(append("pipe.log"), kNotRegular);
  EXPECT_EQ(io::open_for_writing(dir / "kept.log", io::WriteOpen::truncate).has_value(), true);
  EXPECT_EQ(read_file(dir / "kept.log"), "");
  EXPECT_TRUE(locked_by_this_process(store));
  EXPECT_EQ(read_file(store), "store bytes");  // last: this read drops the lock
}

// The guard knows the store by the file it has open and its companions by their names in the
// folder it was opened in: with that folder renamed while the store is open, a link to the file,
// or to a log made since, is still the store's.
TEST(GuardedOpener, TheStoreIsKnownWhereverItsFolderGoes) {
  TempFolder dir;
  const auto store = dir / "data/marlow.db";
  {
    const LockedStore locked(store);
    ASSERT_TRUE(locked.locked());
    fs::rename(dir / "data", dir / "moved");
    const auto moved = dir / "moved/marlow.db";
    fs::create_hard_link(moved, dir / "a.csv");
    fs::remove(moved.native() + "-wal");
    write_file(moved.native() + "-wal", "a new log");
    fs::create_hard_link(moved.native() + "-wal", dir / "b.csv");
    write_file(moved.native() + "-shm", "memory");
    fs::create_hard_link(moved.native() + "-shm", dir / "c.csv");
    for (const char* name : {"a.csv", "b.csv", "c.csv"}) {
      SCOPED_TRACE(name);
      EXPECT_EQ(read_outcome(io::read_file(dir / name, SIZE_MAX, "")), kStore);
    }
    EXPECT_TRUE(locked_by_this_process(moved));
    // A file of the same name in the folder's old place is not the store.
    fs::create_directories(store.parent_path());
    write_file(store, "another");
    EXPECT_EQ(read_outcome(io::read_file(store, SIZE_MAX, "")), "read another");
  }
  // Once the store is closed, its file is a file like any other.
  EXPECT_EQ(read_outcome(io::read_file(dir / "a.csv", SIZE_MAX, "")), "read store bytes");
}

}  // namespace

// The file layer's guarded opener, for reading and for writing: what it refuses before anything
// is read or written, that a named pipe never makes it wait, and that the guarded store is known
// by its own file, wherever its folder goes. The "store" here is a plain file this process holds
// a POSIX lock on, as the engine holds its locks on the books: any descriptor of ours on it that
// is closed would drop that lock.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "file_calls.hpp"
#include "fin_core/atomic_file.hpp"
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

// A folder with a store locked and guarded in it, "data/marlow.db".
class LockedStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(locked_.locked() && locked_by_this_process(store)); }
  TempFolder dir;
  const fs::path store = dir / "data/marlow.db";

 private:
  const LockedStore locked_{store};
};

std::string read_outcome(const io::Io<std::string>& read) {
  return read ? "read " + *read : read.error();
}

TEST_F(LockedStoreTest, ReadsOnlyRegularFilesThatAreNotTheStore) {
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
TEST_F(LockedStoreTest, WritesOnlyRegularFilesThatAreNotTheStore) {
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

// The layer's calls of the system, each over every kind of entry a name can hold: none waits on
// a named pipe, follows a link it was not asked to, or lets a store's file be opened for its
// contents, and none makes a file over anything there.
TEST_F(LockedStoreTest, TheLayersDoorsAreSafeByWhatTheyAskFor) {
  namespace calls = io::calls;
  write_file(dir / "plain.csv", "abc");
  fs::create_directory(dir / "a folder");
  const io::Fd folder(::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  const auto status = [](const io::Fd& fd) -> std::string {
    // Some kernels answer a link opened as a folder without following it with ELOOP, some with
    // ENOTDIR.
    if (fd.get() < 0) return errno == ELOOP || errno == ENOTDIR ? "refused" : "error";
    struct stat st {};
    ::fstat(fd.get(), &st);
    return S_ISDIR(st.st_mode)    ? "folder"
           : S_ISLNK(st.st_mode)  ? "link"
           : S_ISFIFO(st.st_mode) ? "pipe"
                                  : "file";
  };
  const auto judged = [&](const char* name, calls::Links links) -> std::string {
    auto j = calls::judge(calls::path_only(folder.get(), name, links));
    if (!j) return io::opening_text(j.error());
    const io::Fd opened = calls::reopened(*j, O_RDONLY);
    char byte = 0;
    return ::read(opened.get(), &byte, 1) == 1 ? std::string("read ") + byte : "unread";
  };
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
    std::string path_only, judged, judged_through, folder, made;
  };
  const Case cases[] = {
      {"a regular file", [](const fs::path& p) { write_file(p, "xyz"); }, "file", "read x",
       "read x", "refused", "EEXIST"},
      {"a link to one", [&](const fs::path& p) { fs::create_symlink(dir / "plain.csv", p); },
       "link", kNotRegular, "read a", "refused", "EEXIST"},
      {"a named pipe", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "pipe",
       kNotRegular, kNotRegular, "refused", "EEXIST"},
      {"a folder", [](const fs::path& p) { fs::create_directory(p); }, "folder", kNotRegular,
       kNotRegular, "folder", "EEXIST"},
      {"a link to a folder", [&](const fs::path& p) { fs::create_symlink(dir / "a folder", p); },
       "link", kNotRegular, kNotRegular, "refused", "EEXIST"},
      {"a hard link to the store", [&](const fs::path& p) { fs::create_hard_link(store, p); },
       "file", kStore, kStore, "refused", "EEXIST"},
      {"a dangling link", [&](const fs::path& p) { fs::create_symlink(dir / "nowhere", p); },
       "link", kNotRegular, "No such file or directory", "refused", "EEXIST"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = "x" + std::to_string(++n);
    c.make(dir / name);
    EXPECT_EQ(status(calls::path_only(folder.get(), name.c_str(), calls::Links::refuse)),
              c.path_only);
    EXPECT_EQ(judged(name.c_str(), calls::Links::refuse), c.judged);
    EXPECT_EQ(judged(name.c_str(), calls::Links::follow), c.judged_through);
    EXPECT_EQ(status(calls::folder(folder.get(), name.c_str(), calls::Links::refuse)), c.folder);
    const io::Fd made = calls::made_file(folder.get(), name.c_str(), 0600, true);
    EXPECT_EQ(made.get() < 0 && errno == EEXIST ? "EEXIST" : "made", c.made);
    EXPECT_TRUE(locked_by_this_process(store));
  }
  EXPECT_FALSE(fs::exists(dir / "nowhere"));
  // A name with a folder in it is refused with a folder, taken as a path without one.
  for (const char* name : {"../x1", "a folder/x", "", ".", ".."}) {
    SCOPED_TRACE(name);
    EXPECT_LT(calls::made_file(folder.get(), name, 0600, false).get(), 0);
    EXPECT_EQ(calls::removed(folder.get(), name, false), EINVAL);
  }
  EXPECT_EQ(read_file(store), "store bytes");  // last: this read drops the lock
}

// The layer's calls by a path follow the folders on the way as the path has them and never the
// last component: a link there is changed, removed or refused as itself, and what it leads to is
// left alone; a named pipe answers at once, and the store is never opened.
TEST_F(LockedStoreTest, ChangesByAPathNeverFollowTheirLastLink) {
  const auto outside = dir / "outside.txt";
  write_file(outside, "outside");
  ASSERT_EQ(::chmod(outside.c_str(), 0644), 0);
  const auto mode_of = [](const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 0777 : 01000u;
  };
  const auto link = dir / "link.txt";
  const auto remake = [&] {
    fs::remove(link);
    fs::create_symlink(outside, link);
  };
  const auto text = [](const io::Done& done) {
    return done ? std::string("done") : io::opening_text(done.error());
  };

  remake();
  io::keep_private(link, {"-wal"});
  io::restrict_to_owner(link);
  EXPECT_EQ(mode_of(outside), 0644u);
  EXPECT_EQ(text(fin_core::rename_durably(link, dir / "moved.txt")), kNotRegular);
  EXPECT_EQ(fin_core::sync_file(link).error(), kNotRegular);
  ASSERT_TRUE(fin_core::write_atomic(link, "written over the link"));
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(link)));
  EXPECT_EQ(mode_of(link), 0600u);  // not the mode of the file the link led to
  remake();
  EXPECT_EQ(text(io::remove_file(link)), "done");
  EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
  EXPECT_EQ(read_file(outside), "outside");
  fs::create_directory(dir / "folder");
  EXPECT_EQ(text(io::remove_file(dir / "folder")), "Is a directory");

  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  EXPECT_EQ(fin_core::sync_file(dir / "pipe").error(), kNotRegular);
  EXPECT_EQ(text(fin_core::rename_durably(dir / "pipe", dir / "moved")), kNotRegular);
  io::keep_private(dir / "pipe", {});
  fs::create_hard_link(store, dir / "copy.db");
  EXPECT_EQ(fin_core::sync_file(dir / "copy.db").error(), kStore);
  EXPECT_TRUE(locked_by_this_process(store));
  EXPECT_EQ(read_file(store), "store bytes");  // last: this read drops the lock
}

}  // namespace

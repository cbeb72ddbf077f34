// One running copy per data folder: the second start hands its arguments over.
#include "single_instance.hpp"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "temp_folder.hpp"

namespace marlow_desktop_lib {
namespace {

using testing::TempFolder;

class SingleInstanceTest : public ::testing::Test {
 protected:
  // Each test gets its own runtime folder of mode 0700, because one that others may enter is
  // passed over, as a test below shows; chmod sets the mode whatever the umask. The environment is
  // process-wide, so this has to happen before acquire() is called.
  void SetUp() override {
    std::filesystem::create_directory(runtime_.path() / "run");
    ::chmod((runtime_.path() / "run").c_str(), 0700);
    ::setenv("XDG_RUNTIME_DIR", (runtime_.path() / "run").c_str(), 1);
  }

  // The callback holds this, so the copy it is given to must end before the fixture does; in these
  // tests that copy is local to the test body. The lock lets the callback run on a thread other
  // than the test's.
  SingleInstance::Callback recorder() {
    return [this](std::vector<std::string> args, std::string cwd) {
      std::lock_guard guard(mutex_);
      received_.push_back(std::move(args));
      cwds_.push_back(std::move(cwd));
    };
  }

  // Gives null both for an error, which also fails the test, and for a hand-over, which does not,
  // so callers check the pointer themselves.
  static std::unique_ptr<SingleInstance> running(
      tl::expected<SingleInstance::Outcome, std::string> got) {
    EXPECT_TRUE(got) << (got ? "" : got.error());
    if (!got || !std::holds_alternative<std::unique_ptr<SingleInstance>>(*got)) return nullptr;
    return std::move(std::get<std::unique_ptr<SingleInstance>>(*got));
  }

  TempFolder runtime_;
  std::mutex mutex_;
  std::vector<std::vector<std::string>> received_;
  std::vector<std::string> cwds_;
};

TEST_F(SingleInstanceTest, ASecondStartHandsItsArgumentsToTheFirst) {
  const auto data = runtime_.path() / "data";
  auto first = running(SingleInstance::acquire(data, {"marlow"}, recorder()));
  ASSERT_TRUE(first);

  // An empty callback will do, since this start is expected to hand over and not to become the
  // running copy.
  auto second =
      SingleInstance::acquire(data, {"marlow", "marlow://plaid?public_token=p&state=s"}, {});
  ASSERT_TRUE(second) << second.error();
  EXPECT_TRUE(std::holds_alternative<SingleInstance::HandedOver>(*second));
  std::lock_guard guard(mutex_);
  // Checked without waiting, so the arguments must have reached the callback before acquire()
  // returns.
  ASSERT_EQ(received_.size(), 1u);
  EXPECT_EQ(received_[0],
            (std::vector<std::string>{"marlow", "marlow://plaid?public_token=p&state=s"}));
  EXPECT_EQ(cwds_[0], std::filesystem::current_path().string());
}

TEST_F(SingleInstanceTest, CopiesOnOtherDataFoldersNeverMeet) {
  auto one = running(SingleInstance::acquire(runtime_.path() / "one", {"marlow"}, recorder()));
  auto two = running(SingleInstance::acquire(runtime_.path() / "two", {"marlow"}, recorder()));
  EXPECT_TRUE(one && two);
  EXPECT_TRUE(received_.empty());
}

TEST_F(SingleInstanceTest, TheFolderIsFreeOnceTheRunningCopyEnds) {
  const auto data = runtime_.path() / "data";
  auto first = running(SingleInstance::acquire(data, {"marlow"}, recorder()));
  ASSERT_TRUE(first);
  // The destructor has to give up the folder before it returns, as the next acquire() follows at
  // once.
  first.reset();
  EXPECT_TRUE(running(SingleInstance::acquire(data, {"marlow"}, recorder())));
}

TEST_F(SingleInstanceTest, TheNameFollowsTheFolderNotItsSpelling) {
  const auto a = SingleInstance::name_for("/home/pat/.local/share/app.marlow.desktop");
  EXPECT_EQ(a, SingleInstance::name_for("/home/pat/.local/share/x/../app.marlow.desktop"));
  EXPECT_NE(a, SingleInstance::name_for("/home/sam/.local/share/app.marlow.desktop"));
  EXPECT_EQ(a.rfind("marlow-", 0), 0u);
  // Seven for "marlow-" and sixteen more characters, however long the folder's path; Unix socket
  // paths have a small fixed limit.
  EXPECT_EQ(a.size(), 7u + 16u);
}

TEST_F(SingleInstanceTest, WithoutAPrivateRuntimeFolderTheDataFolderServes) {
  const auto data = runtime_.path() / "data";
  // Unset, and set to a folder other users may enter: neither is used.
  std::filesystem::create_directory(runtime_.path() / "open");
  ::chmod((runtime_.path() / "open").c_str(), 0777);
  // The cast gives both entries the type const char*; with a bare nullptr beside a string the
  // list's type could not be deduced.
  for (const char* value : {static_cast<const char*>(nullptr), "open"}) {
    SCOPED_TRACE(value ? value : "unset");
    if (value) {
      ::setenv("XDG_RUNTIME_DIR", (runtime_.path() / value).c_str(), 1);
    } else {
      ::unsetenv("XDG_RUNTIME_DIR");
    }
    // The test does not make the data folder itself, so in the first round folder() has to create
    // it, closed to other users.
    auto folder = SingleInstance::folder(data);
    ASSERT_TRUE(folder) << folder.error();
    EXPECT_EQ(*folder, data);
    struct stat info {};
    ASSERT_EQ(::lstat(folder->c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // Local to the loop body, so this copy ends with the round and the next round can become the
    // running copy on the same folder.
    auto first = running(SingleInstance::acquire(data, {"marlow"}, recorder()));
    ASSERT_TRUE(first);
    auto second = SingleInstance::acquire(data, {"marlow", "again"}, {});
    ASSERT_TRUE(second) << second.error();
    EXPECT_TRUE(std::holds_alternative<SingleInstance::HandedOver>(*second));
  }
}

TEST_F(SingleInstanceTest, IdleConnectionsToTheSocketDoNotHoldUpAHandOver) {
  const auto data = runtime_.path() / "data";
  auto first = running(SingleInstance::acquire(data, {"marlow"}, recorder()));
  ASSERT_TRUE(first);
  const auto socket_path = runtime_.path() / "run" / (SingleInstance::name_for(data) + ".sock");
  std::vector<int> idle;
  // Twenty connections that send nothing stay open through the hand-over; a listener that waited
  // on them one after another would hold it up.
  for (int i = 0; i < 20; ++i) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, socket_path.c_str());
    ASSERT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    idle.push_back(fd);
  }
  auto second = SingleInstance::acquire(data, {"marlow", "marlow://x"}, {});
  // Closed before the assertions, which may leave the test early.
  for (const int fd : idle) ::close(fd);
  ASSERT_TRUE(second) << second.error();
  EXPECT_TRUE(std::holds_alternative<SingleInstance::HandedOver>(*second));
  std::lock_guard guard(mutex_);
  // One entry: the silent connections did not reach the callback as empty hand-overs.
  ASSERT_EQ(received_.size(), 1u);
  EXPECT_EQ(received_[0], (std::vector<std::string>{"marlow", "marlow://x"}));
}

}  // namespace
}  // namespace marlow_desktop_lib

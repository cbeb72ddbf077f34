// Folders opened with no link followed at any step, by the single call and step by step alike.
#include <errno.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "fin_core/file_io.hpp"
#include "fin_core/testing/temp_folder.hpp"

namespace fs = std::filesystem;
using fin_core::file_io::Opened;

namespace {

class FolderOpen : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root() / "real" / "mine");
    fs::create_directories(root() / "elsewhere" / "mine");
    fs::create_directory_symlink(root() / "real", root() / "link");
    fs::create_directory_symlink(root() / "elsewhere" / "mine", root() / "real" / "linked");
  }
  fs::path root() const { return fs::canonical(dir_.path()); }

  // "ok <folder>" naming the folder opened by its place under the root, else the errno's name.
  std::string outcome(const Opened& opened) const {
    if (!opened) {
      switch (opened.error()) {
        case ELOOP:
          return "ELOOP";
        case ENOENT:
          return "ENOENT";
        case EINVAL:
          return "EINVAL";
        case ENOTDIR:
          return "ENOTDIR";
        default:
          return std::to_string(opened.error());
      }
    }
    struct stat got {};
    if (::fstat(opened->get(), &got) != 0) return "fstat failed";
    for (const auto& entry : fs::recursive_directory_iterator(root())) {
      struct stat st {};
      if (::lstat(entry.path().c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
          st.st_ino == got.st_ino && st.st_dev == got.st_dev)
        return "ok " + entry.path().lexically_relative(root()).string();
    }
    return "ok elsewhere";
  }

 private:
  fin_core::testing::TempFolder dir_;
};

TEST_F(FolderOpen, NoLinkIsFollowedAtAnyStep) {
  const std::pair<std::string, std::string> cases[] = {
      {"real/mine", "ok real/mine"},
      {"real/mine/", "ok real/mine"},
      {"real/./mine/../mine", "ok real/mine"},
      {"link", "ELOOP"},
      {"link/", "ELOOP"},        // a trailing "/" follows a link for open(O_NOFOLLOW)
      {"link/mine", "ELOOP"},    // a link among the parents
      {"real/linked", "ELOOP"},  // the last step
      {"real/linked/", "ELOOP"},
      {"real/none", "ENOENT"},
  };
  for (const auto& [below, want] : cases) {
    SCOPED_TRACE(below);
    const std::string path = root().string() + "/" + below;
    EXPECT_EQ(outcome(fin_core::file_io::open_folder_no_links(path)), want);
    EXPECT_EQ(outcome(fin_core::file_io::open_folder_by_steps(path, false)), want);
  }
  EXPECT_EQ(outcome(fin_core::file_io::open_folder_no_links("real/mine")), "EINVAL");
  EXPECT_EQ(outcome(fin_core::file_io::open_folder_by_steps("real/mine", false)), "EINVAL");
}

TEST_F(FolderOpen, MadeWhenMissingButNeverThroughALink) {
  EXPECT_EQ(outcome(fin_core::file_io::open_folder_no_links(root() / "real" / "a" / "b", true)),
            "ok real/a/b");
  EXPECT_EQ(outcome(fin_core::file_io::open_folder_by_steps(root() / "real" / "c" / "d", true)),
            "ok real/c/d");
  EXPECT_EQ(outcome(fin_core::file_io::open_folder_no_links(root() / "link" / "new", true)),
            "ELOOP");
  EXPECT_EQ(outcome(fin_core::file_io::open_folder_by_steps(root() / "link" / "new", true)),
            "ELOOP");
  EXPECT_FALSE(fs::exists(root() / "real" / "new"));

  const auto real = fin_core::file_io::open_folder_no_links(root() / "real");
  ASSERT_TRUE(real);
  EXPECT_EQ(outcome(fin_core::file_io::open_below(real->get(), "Inbox/Couldn't file", true)),
            "ok real/Inbox/Couldn't file");
  EXPECT_EQ(outcome(fin_core::file_io::open_below(real->get(), "", false)), "ok real");
  EXPECT_EQ(outcome(fin_core::file_io::open_below(real->get(), "linked", true)), "ELOOP");
  EXPECT_EQ(outcome(fin_core::file_io::open_below(real->get(), "linked/x", true)), "ELOOP");
  EXPECT_FALSE(fs::exists(root() / "elsewhere" / "mine" / "x"));
  EXPECT_EQ(outcome(fin_core::file_io::open_below(real->get(), "../elsewhere", false)), "EINVAL");
  EXPECT_EQ(outcome(fin_core::file_io::open_below(real->get(), root(), false)), "EINVAL");
}

TEST_F(FolderOpen, AnOpenFolderSaysWhereItLiesNow) {
  const auto mine = fin_core::file_io::open_folder_no_links(root() / "real" / "mine");
  ASSERT_TRUE(mine);
  EXPECT_EQ(fin_core::file_io::path_of(mine->get()), root() / "real" / "mine");
  fs::rename(root() / "real", root() / "moved");
  EXPECT_EQ(fin_core::file_io::path_of(mine->get()), root() / "moved" / "mine");
  EXPECT_EQ(fin_core::file_io::path_of(-1), std::nullopt);
}

TEST_F(FolderOpen, AChosenFolderIsResolvedOnce) {
  EXPECT_EQ(fin_core::file_io::resolved(root() / "link" / ""), root() / "real");
  EXPECT_EQ(fin_core::file_io::resolved(root() / "link" / "mine" / ".." / "mine"),
            root() / "real" / "mine");
  EXPECT_EQ(fin_core::file_io::resolved(root().string() + "/link/new/x/"),
            root() / "real" / "new" / "x");
  EXPECT_EQ(fin_core::file_io::resolved(root() / "real" / "linked"), root() / "elsewhere" / "mine");
  EXPECT_TRUE(fin_core::file_io::resolved("relative/folder").is_absolute());
  EXPECT_EQ(fin_core::file_io::resolved("/"), fs::path("/"));
  EXPECT_EQ(fin_core::file_io::resolved(""), fs::path());
}

}  // namespace

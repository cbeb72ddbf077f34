// Folders opened with no link followed at any step, by the single call and step by step alike.
#include <errno.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>

#include "fin_core/file_io.hpp"
#include "fin_core/testing/temp_folder.hpp"

namespace fs = std::filesystem;
using fin_core::file_io::Opened;

namespace {

// Builds a small real tree with links in it, opens folders through the file layer and turns each
// result into a short text to compare. A success is named by the identity of the folder the
// descriptor holds, not by the path asked for, so an open that quietly went through a link shows
// up under the wrong name. The tests go from plain opening and making of folders, through finding
// and resolving their paths, to changing the entries inside one. Each test gets its own temporary
// root, so what one makes or renames cannot reach another.
class FolderOpen : public ::testing::Test {
 protected:
  // "link" stands for a link among the parents or at the end, and "real/linked" for a link inside
  // a real folder. Both lead to existing folders, so a refusal comes from the link itself and not
  // from a missing target.
  void SetUp() override {
    fs::create_directories(root() / "real" / "mine");
    fs::create_directories(root() / "elsewhere" / "mine");
    fs::create_directory_symlink(root() / "real", root() / "link");
    fs::create_directory_symlink(root() / "elsewhere" / "mine", root() / "real" / "linked");
  }
  // The temporary folder's own path may pass through a link on some systems. Without canonical(),
  // the opens that refuse links would then give ELOOP before reaching the part under test.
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
    // The iterator does not descend into linked folders by default, so a match is reported under
    // its real place. The root itself is not among the entries, so opening it would give "ok
    // elsewhere".
    for (const auto& entry : fs::recursive_directory_iterator(root())) {
      struct stat st {};
      // An inode number is unique only within one device, so both numbers must agree. lstat keeps
      // a link from being taken for the folder it leads to.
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
    // Both ways of opening must give the same answer for each row; false leaves a missing folder
    // missing, hence ENOENT for "real/none".
    EXPECT_EQ(outcome(fin_core::file_io::open_folder_by_steps(path, false)), want);
  }
  EXPECT_EQ(outcome(fin_core::file_io::open_folder_no_links("real/mine")), "EINVAL");
  EXPECT_EQ(outcome(fin_core::file_io::open_folder_by_steps("real/mine", false)), "EINVAL");
}

TEST_F(FolderOpen, MadeWhenMissingButNeverThroughALink) {
  EXPECT_EQ(outcome(fin_core::file_io::open_folder_no_links(root() / "real" / "a" / "b", true)),
            "ok real/a/b");
  // Different names from the call above, so that this one has to make both levels itself.
  EXPECT_EQ(outcome(fin_core::file_io::open_folder_by_steps(root() / "real" / "c" / "d", true)),
            "ok real/c/d");
  EXPECT_EQ(outcome(fin_core::file_io::open_folder_no_links(root() / "link" / "new", true)),
            "ELOOP");
  EXPECT_EQ(outcome(fin_core::file_io::open_folder_by_steps(root() / "link" / "new", true)),
            "ELOOP");
  // "link" leads to "real", so a folder made through it would appear here even if the call then
  // reported ELOOP.
  EXPECT_FALSE(fs::exists(root() / "real" / "new"));

  const auto real = fin_core::file_io::open_folder_no_links(root() / "real");
  ASSERT_TRUE(real);
  EXPECT_EQ(outcome(fin_core::file_io::open_below(real->get(), "Inbox/Couldn't file", true)),
            "ok real/Inbox/Couldn't file");
  // An empty path below a folder means that folder itself.
  EXPECT_EQ(outcome(fin_core::file_io::open_below(real->get(), "", false)), "ok real");
  EXPECT_EQ(outcome(fin_core::file_io::open_below(real->get(), "linked", true)), "ELOOP");
  EXPECT_EQ(outcome(fin_core::file_io::open_below(real->get(), "linked/x", true)), "ELOOP");
  EXPECT_FALSE(fs::exists(root() / "elsewhere" / "mine" / "x"));
  // "../elsewhere" does exist, so EINVAL refuses the form of the path, as it does for the absolute
  // path next.
  EXPECT_EQ(outcome(fin_core::file_io::open_below(real->get(), "../elsewhere", false)), "EINVAL");
  EXPECT_EQ(outcome(fin_core::file_io::open_below(real->get(), root(), false)), "EINVAL");
}

TEST_F(FolderOpen, AnOpenFolderSaysWhereItLiesNow) {
  const auto mine = fin_core::file_io::open_folder_no_links(root() / "real" / "mine");
  ASSERT_TRUE(mine);
  EXPECT_EQ(fin_core::file_io::path_of(mine->get()), root() / "real" / "mine");
  // The descriptor stays on the same folder through the rename, so the second answer must come
  // from where it lies now, not from a remembered path.
  fs::rename(root() / "real", root() / "moved");
  EXPECT_EQ(fin_core::file_io::path_of(mine->get()), root() / "moved" / "mine");
  EXPECT_EQ(fin_core::file_io::path_of(-1), std::nullopt);
}

TEST_F(FolderOpen, AChosenFolderIsResolvedOnce) {
  EXPECT_EQ(fin_core::file_io::resolved(root() / "link" / ""), root() / "real");
  EXPECT_EQ(fin_core::file_io::resolved(root() / "link" / "mine" / ".." / "mine"),
            root() / "real" / "mine");
  // The part that exists is resolved and the missing rest is kept: "link" becomes "real", then
  // "new/x" follows, without the trailing slash.
  EXPECT_EQ(fin_core::file_io::resolved(root().string() + "/link/new/x/"),
            root() / "real" / "new" / "x");
  EXPECT_EQ(fin_core::file_io::resolved(root() / "real" / "linked"), root() / "elsewhere" / "mine");
  EXPECT_TRUE(fin_core::file_io::resolved("relative/folder").is_absolute());
  EXPECT_EQ(fin_core::file_io::resolved("/"), fs::path("/"));
  // An empty path stays empty rather than becoming the current folder.
  EXPECT_EQ(fin_core::file_io::resolved(""), fs::path());
}

// A folder named at the moment is taken where its path leads now, and is then opened with no
// link followed, as is everything made below it.
TEST_F(FolderOpen, AFolderNamedNowIsTakenWhereItLeadsNow) {
  EXPECT_EQ(outcome(fin_core::file_io::open_chosen_folder(root() / "link" / "mine")),
            "ok real/mine");
  // The same path gives ELOOP from open_folder_no_links; here the link is resolved first and its
  // target opened.
  EXPECT_EQ(outcome(fin_core::file_io::open_chosen_folder(root() / "real" / "linked")),
            "ok elsewhere/mine");
  EXPECT_EQ(outcome(fin_core::file_io::open_chosen_folder(root() / "link" / "new" / "x", true)),
            "ok real/new/x");
  EXPECT_EQ(outcome(fin_core::file_io::open_chosen_folder(root() / "real" / "none")), "ENOENT");
}

// Entries are named with their own types and changed by name as themselves: a link is removed
// or renamed as a link, a folder goes with what it holds but never with what a link in it leads
// to, and a rename that may not replace refuses a taken name, a dangling link included.
TEST_F(FolderOpen, EntriesAreTheirOwnAndChangedAsThemselves) {
  namespace io = fin_core::file_io;
  const auto mine = root() / "real" / "mine";
  fin_core::testing::write_file(mine / "file", "x");
  fs::create_directories(mine / "sub" / "deeper");
  fin_core::testing::write_file(mine / "sub" / "deeper" / "f", "x");
  // A link inside the tree to be removed: following it would delete "keep" and "elsewhere/mine",
  // which the last checks look for.
  fs::create_directory_symlink(root() / "elsewhere", mine / "sub" / "out");
  fin_core::testing::write_file(root() / "elsewhere" / "keep", "keep");
  fs::create_symlink(root() / "elsewhere" / "keep", mine / "to-keep");
  fs::create_symlink(root() / "nowhere", mine / "dangling");
  ASSERT_EQ(::mkfifo((mine / "pipe").c_str(), 0600), 0);
  const auto dir = io::open_folder_no_links(mine);
  ASSERT_TRUE(dir);

  auto listed = io::entries(dir->get());
  ASSERT_TRUE(listed);
  std::map<std::string, fs::file_type> types;
  // The map puts the names in order, since a folder's listing comes in no fixed order.
  for (const auto& e : *listed) types[e.name] = e.type;
  using Type = fs::file_type;
  EXPECT_EQ(types, (std::map<std::string, Type>{{"dangling", Type::symlink},
                                                {"file", Type::regular},
                                                {"pipe", Type::fifo},
                                                {"sub", Type::directory},
                                                {"to-keep", Type::symlink}}));

  const auto done = [](const io::Done& d) { return d ? 0 : d.error(); };
  // The link's target is missing, so a check that followed it would call the name free.
  EXPECT_EQ(done(io::rename_at(dir->get(), "file", dir->get(), "dangling", false)), EEXIST);
  EXPECT_EQ(done(io::rename_at(dir->get(), "file", dir->get(), "moved", false)), 0);
  // From here each step relies on the one before: "moved" is first the regular file, then the link
  // that replaces it, and then it is removed as a link.
  EXPECT_EQ(done(io::rename_at(dir->get(), "to-keep", dir->get(), "moved", true)), 0);
  EXPECT_TRUE(fs::is_symlink(mine / "moved"));
  EXPECT_EQ(done(io::remove_at(dir->get(), "moved")), 0);
  EXPECT_EQ(done(io::remove_at(dir->get(), "pipe")), 0);
  EXPECT_EQ(done(io::remove_at(dir->get(), "sub")), EISDIR);
  // "sub" still holds "deeper" and "out", so only the call for a whole tree removes it.
  EXPECT_EQ(done(io::remove_folder_at(dir->get(), "sub")), ENOTEMPTY);
  EXPECT_EQ(done(io::remove_tree_at(dir->get(), "sub")), 0);
  EXPECT_EQ(done(io::remove_at(dir->get(), "gone")), ENOENT);
  EXPECT_EQ(done(io::remove_at(dir->get(), "../real")), EINVAL);
  EXPECT_FALSE(fs::exists(mine / "sub"));
  EXPECT_EQ(fin_core::testing::read_file(root() / "elsewhere" / "keep"), "keep");
  EXPECT_TRUE(fs::exists(root() / "elsewhere" / "mine"));
}

}  // namespace

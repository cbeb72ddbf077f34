/*
 * Runs the shared folder's reads, writes, listings and removals against a real temporary
 * directory. Each test builds its own folder, often puts files there directly that the class would
 * not write itself, then checks both the returned value or error and what is left on disk. Two
 * tests make a file step fail on purpose and set the step back to 0 afterwards.
 */
#include "fin_sync/folder.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "fin_core/atomic_file.hpp"
#include "fin_core/testing/temp_folder.hpp"

namespace {

namespace fs = std::filesystem;
using fin_core::testing::read_file;
using fin_core::testing::TempFolder;
using fin_core::testing::write_file;
using fin_sync::folder::Folder;
using fin_sync::folder::FolderError;

// Directory order is unspecified, so the names are sorted before they are compared. Every entry is
// listed, so a temporary file left behind would fail the comparison.
std::vector<std::string> names(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

TEST(Folder, DeviceIdsAndFileNames) {
  // An id is 1 to 32 lowercase hex digits: 32 pass, 33 do not, and "abg" fails on its last letter.
  // The id becomes a folder name under devices, so "../aa" has to be refused.
  const std::pair<std::string, bool> ids[] = {
      {"0", true},
      {"abc123", true},
      {std::string(32, 'f'), true},
      {"", false},
      {std::string(33, 'a'), false},
      {"ABC123", false},
      {"abg", false},
      {"ab-1", false},
      {"../aa", false},
      {"a\xc3\xa9", false},
  };
  for (const auto& [id, ok] : ids) {
    SCOPED_TRACE(id);
    EXPECT_EQ(fin_sync::folder::valid_device(id), ok);
  }
  // Numbers are padded to six digits and longer ones are written whole. That makes one spelling
  // per number: 12 is "000012.mch", so "0000012.mch" and "12.mch" do not read back as 12.
  EXPECT_EQ(fin_sync::folder::change_name(7), "000007.mch");
  EXPECT_EQ(fin_sync::folder::change_name(1234567), "1234567.mch");
  EXPECT_EQ(fin_sync::folder::snapshot_name(40), "snap-000040.mch");

  // Only names exactly as written are read back: a partner never stalls on a file it cannot
  // read by its number.
  const std::pair<const char*, std::optional<std::uint64_t>> changes[] = {
      {"000012.mch", 12},
      {"1234567.mch", 1234567},
      {"000000.mch", 0},
      {"0000012.mch", std::nullopt},
      {"12.mch", std::nullopt},
      {"00000x.mch", std::nullopt},
      {".000004.mch.tmp", std::nullopt},
      {"snap-000002.mch", std::nullopt},
      {"000012.MCH", std::nullopt},
      {"18446744073709551615.mch", 18446744073709551615u},
      {"18446744073709551616.mch", std::nullopt},
  };
  for (const auto& [name, seq] : changes) {
    SCOPED_TRACE(name);
    EXPECT_EQ(fin_sync::folder::change_seq(name), seq);
  }
  const std::pair<const char*, std::optional<std::uint64_t>> snaps[] = {
      {"snap-000040.mch", 40},
      {"snap-1234567.mch", 1234567},
      {"snap-0000040.mch", std::nullopt},
      {"snap-40.mch", std::nullopt},
      {"snap-.mch", std::nullopt},
      {"000040.mch", std::nullopt},
  };
  for (const auto& [name, seq] : snaps) {
    SCOPED_TRACE(name);
    EXPECT_EQ(fin_sync::folder::snap_seq(name), seq);
  }
}

TEST(Folder, WriteNeverReplacesAChangeFile) {
  TempFolder tmp;
  const Folder folder(tmp.path());
  const auto path = folder.write("aa", 7, "first");
  ASSERT_TRUE(path);
  EXPECT_EQ(*path, tmp / "devices/aa/000007.mch");
  // The second write under a used number has to fail with its own error and leave the first bytes
  // in place, since a partner may already have read them.
  const auto again = folder.write("aa", 7, "second");
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), FolderError::number_used());
  EXPECT_EQ(again.error().text(), "file number already used");
  EXPECT_EQ(*folder.read("aa", 7), "first");
  EXPECT_EQ(names(tmp / "devices/aa"), std::vector<std::string>{"000007.mch"});

  EXPECT_EQ(folder.write("AA", 1, "x").error().text(), "bad device id");
  EXPECT_EQ(folder.read("aa", 8).error().kind(), FolderError::Kind::NotFound);
  // A failed write leaves no file under the final name and nothing that lists.
  fin_core::fail_file_step_for_tests(fin_core::FileStep::Fsync, 1);
  EXPECT_EQ(folder.write("aa", 8, "x").error().text(), "Input/output error");
  fin_core::fail_file_step_for_tests(fin_core::FileStep::Fsync, 0);
  EXPECT_EQ(*folder.seqs("aa"), std::vector<std::uint64_t>{7});
}

TEST(Folder, SeqsListOnlyChangeFilesInOrder) {
  TempFolder tmp;
  const Folder folder(tmp.path());
  fs::create_directories(tmp / "devices/aa");
  for (const char* name : {"000003.mch", "000001.mch", "snap-000002.mch", "12.mch",
                           ".000004.mch.tmp", "00000x.mch", "0000012.mch", "1000000.mch"})
    write_file(tmp / "devices/aa" / name, "x");
  fs::create_directories(tmp / "devices/aa/000009.mch.d");
  EXPECT_EQ(*folder.seqs("aa"), (std::vector<std::uint64_t>{1, 3, 1000000}));
  // A device without a folder lists as empty, while an id that is not valid is an error.
  EXPECT_TRUE(folder.seqs("bb")->empty());
  EXPECT_EQ(folder.seqs("ABC").error().text(), "bad device id");

  std::uint64_t removed = 0;
  removed = *folder.remove_upto("aa", 0);
  EXPECT_EQ(removed, 0u);
  // The bound is inclusive and the result counts files, not numbers: up to 3 removes files 1 and 3
  // and returns 2. The snapshot numbered 2 is not counted.
  removed = *folder.remove_upto("aa", 3);
  EXPECT_EQ(removed, 2u);
  EXPECT_EQ(*folder.seqs("aa"), std::vector<std::uint64_t>{1000000});
  EXPECT_TRUE(fs::exists(tmp / "devices/aa/0000012.mch"));  // not ours to remove
}

TEST(Folder, SnapshotsReplaceTheirNumberAndDropOlderOnes) {
  TempFolder tmp;
  const Folder folder(tmp.path());
  // With no folder for the device yet, the call succeeds and holds an empty optional; the star
  // takes off only the outer result.
  EXPECT_FALSE(*folder.latest_snapshot("aa"));
  fs::create_directories(tmp / "devices/aa");
  write_file(tmp / "devices/aa/snap-000012.mch", "12");
  write_file(tmp / "devices/aa/snap-000050.mch", "50");
  write_file(tmp / "devices/aa/snap-0000090.mch", "not ours");
  // Writing 40 drops the older 12 but leaves the newer 50. The seven-digit name is not a
  // snapshot's, so it stays and never counts as number 90.
  ASSERT_TRUE(folder.write_snapshot("aa", 40, "40"));
  EXPECT_EQ(names(tmp / "devices/aa"),
            (std::vector<std::string>{"snap-0000090.mch", "snap-000040.mch", "snap-000050.mch"}));
  auto latest = *folder.latest_snapshot("aa");
  ASSERT_TRUE(latest);
  // The highest number is the latest, even though 40 was written after it.
  EXPECT_EQ(latest->seq, 50u);
  EXPECT_EQ(latest->bytes, "50");
  EXPECT_EQ(*folder.latest_snapshot_seq("aa"), 50u);
  EXPECT_EQ(*folder.read_snapshot("aa", 40), "40");
  EXPECT_EQ(folder.read_snapshot("aa", 12).error().kind(), FolderError::Kind::NotFound);
  // Unlike a change file, a snapshot may be written again under its number. This write also makes
  // 40 an older one, so it goes.
  ASSERT_TRUE(folder.write_snapshot("aa", 50, "50 again"));
  EXPECT_EQ(folder.latest_snapshot("aa")->value().bytes, "50 again");
  EXPECT_FALSE(fs::exists(tmp / "devices/aa/snap-000040.mch"));
}

TEST(Folder, DevicesAreFoldersNamedLikeIds) {
  TempFolder tmp;
  const Folder folder(tmp.path());
  EXPECT_TRUE(folder.devices().empty());
  for (const char* dir :
       {"devices/bb", "devices/aa", "devices/Notes", "devices/0123456789abcdef0123456789abcdef0"})
    fs::create_directories(tmp / dir);
  write_file(tmp / "devices/cc", "a file named like an id");
  fs::create_directories(tmp / "elsewhere");
  fs::create_directory_symlink(tmp / "elsewhere", tmp / "devices/dd");
  // The list is sorted. "Notes" is not an id and the long name has 33 digits; the plain file cc is
  // left out, but dd counts because its link leads to a directory.
  EXPECT_EQ(folder.devices(), (std::vector<std::string>{"aa", "bb", "dd"}));
  EXPECT_TRUE(folder.has_device("dd"));
  EXPECT_FALSE(folder.has_device("cc"));
  EXPECT_FALSE(folder.has_device("ee"));
}

TEST(Folder, NamedFilesAndTheInviteGoThroughATemporaryName) {
  TempFolder tmp;
  const Folder folder(tmp.path());
  ASSERT_TRUE(folder.write_named("bb", "join.mcj", "one"));
  // A named file is replaced by a second write, where a change file would be refused.
  ASSERT_TRUE(folder.write_named("bb", "join.mcj", "two"));
  EXPECT_EQ(*folder.read_named("bb", "join.mcj"), "two");
  EXPECT_EQ(names(tmp / "devices/bb"), std::vector<std::string>{"join.mcj"});
  EXPECT_EQ(folder.read_named("cc", "join.mcj").error().kind(), FolderError::Kind::NotFound);

  ASSERT_TRUE(folder.write_invite("old"));
  fin_core::fail_file_step_for_tests(fin_core::FileStep::Rename, 1);
  // The failure comes at the rename, after the new text was written under another name, so the old
  // invite must still be whole.
  EXPECT_FALSE(folder.write_invite("new"));
  fin_core::fail_file_step_for_tests(fin_core::FileStep::Rename, 0);
  EXPECT_EQ(read_file(tmp / "invite.mci"), "old");  // a reader never sees half an invite
  ASSERT_TRUE(folder.write_invite("new"));
  EXPECT_EQ(read_file(tmp / "invite.mci"), "new");
  EXPECT_EQ(names(tmp.path()), (std::vector<std::string>{"devices", "invite.mci"}));
  ASSERT_TRUE(folder.remove_invite());
  EXPECT_EQ(folder.remove_invite().error().kind(), FolderError::Kind::NotFound);

  // Partners may run as other users of a share: files are readable by others unless the mask says
  // no.
  const mode_t old = ::umask(022);
  ASSERT_TRUE(folder.write("bb", 1, "x"));
  ::umask(old);
  // Under mask 022 the file has to come out as 0644. The mask belongs to the whole process, so it
  // is fixed for this one write and put back before the check.
  EXPECT_EQ(fs::status(tmp / "devices/bb/000001.mch").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                fs::perms::others_read);
}

// Anyone who can write into the shared folder can put anything under a file's name. Nothing but
// a regular file of a size the file can have is read, and nothing waits: a named pipe would
// block a plain open for good (this test then hangs until ctest's timeout).
TEST(Folder, OnlyRegularFilesOfTheirSizeAreRead) {
  TempFolder tmp;
  const Folder folder(tmp.path());
  const auto dir = tmp / "devices/bb";
  ASSERT_TRUE(folder.write("bb", 1, "one"));
  ASSERT_EQ(::mkfifo((dir / "000002.mch").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((dir / "join.mcj").c_str(), 0600), 0);
  // The link leads to file 1, which reads well under its own name, so a refusal of 3 shows that
  // the link itself is what is judged.
  fs::create_symlink(dir / "000001.mch", dir / "000003.mch");
  fs::create_directory(dir / "000004.mch");
  // Larger than any change file: a sparse file, so the test costs no disk.
  for (const char* name : {"000005.mch", "snap-000006.mch"}) {
    write_file(dir / name, "");
    // One byte past the limit, the smallest size that must be refused.
    fs::resize_file(dir / name, fin_sync::folder::kMaxChangeFileBytes + 1);
  }
  // Writing an invite does not hold it to the size limit; the limit given to the read below does.
  ASSERT_TRUE(folder.write_invite(std::string(fin_sync::folder::kMaxPairingFileBytes + 1, 'i')));

  EXPECT_EQ(*folder.read("bb", 1), "one");
  // The reads run while this array is built, so a read that blocks on a pipe hangs here, before
  // any check.
  const std::pair<fin_sync::folder::Result<std::string>, const char*> refused[] = {
      {folder.read("bb", 2), "000002.mch is not a regular file"},
      {folder.read_named("bb", "join.mcj"), "join.mcj is not a regular file"},
      {folder.read("bb", 3), "000003.mch is not a regular file"},
      {folder.read("bb", 4), "000004.mch is not a regular file"},
      {folder.read("bb", 5), "000005.mch is larger than a household file can be"},
      {folder.read_snapshot("bb", 6), "snap-000006.mch is larger than a household file can be"},
      {fin_sync::folder::read_file(tmp / "invite.mci", fin_sync::folder::kMaxPairingFileBytes),
       "invite.mci is larger than a household file can be"},
  };
  for (const auto& [got, want] : refused) {
    SCOPED_TRACE(want);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().text(), want);
  }
}

TEST(Folder, RemovingADeviceNeverFollowsALink) {
  TempFolder tmp;
  const Folder folder(tmp.path());
  // Someone else's files, reachable through links put into the shared folder.
  fs::create_directories(tmp / "precious/inner");
  write_file(tmp / "precious/keep.txt", "keep");
  write_file(tmp / "precious/inner/keep.txt", "keep");
  fs::create_directories(tmp / "devices/aa/sub");
  write_file(tmp / "devices/aa/000001.mch", "x");
  write_file(tmp / "devices/aa/sub/f", "x");
  fs::create_directory_symlink(tmp / "precious", tmp / "devices/aa/link");
  fs::create_symlink(tmp / "precious/keep.txt", tmp / "devices/aa/file-link");
  // Here the device's folder is itself a link, so removal must take away the link and leave what
  // it leads to.
  fs::create_directory_symlink(tmp / "precious", tmp / "devices/bb");

  // True means something was removed. An error would not compare equal to true, so this checks
  // success as well.
  EXPECT_EQ(folder.remove_device("aa"), true);
  EXPECT_FALSE(fs::exists(tmp / "devices/aa"));
  EXPECT_EQ(folder.remove_device("bb"), true);
  // This asks about the link itself. A plain exists would follow it and could miss a link left
  // dangling.
  EXPECT_FALSE(fs::exists(fs::symlink_status(tmp / "devices/bb")));
  EXPECT_EQ(read_file(tmp / "precious/keep.txt"), "keep");
  EXPECT_EQ(read_file(tmp / "precious/inner/keep.txt"), "keep");

  // Nothing to remove is false and not an error, even when the shared folder itself does not
  // exist. A name that would climb out of devices is refused as an id.
  EXPECT_EQ(folder.remove_device("cc"), false);
  EXPECT_EQ(Folder(tmp / "nowhere").remove_device("aa"), false);
  EXPECT_EQ(folder.remove_device("../precious").error().text(), "bad device id");
}

}  // namespace

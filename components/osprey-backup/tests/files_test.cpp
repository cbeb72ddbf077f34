// Backup files: names, listing, writing one backup safely, and retention.
#include "osprey_backup/files.hpp"

#include <sys/stat.h>

#include <functional>

#include <gtest/gtest.h>

#include "fin_core/testing/temp_folder.hpp"

namespace {

using namespace osprey_backup;
using fin_core::testing::read_file;
using fin_core::testing::TempFolder;
using fin_core::testing::write_file;
namespace fs = std::filesystem;

// Tests backup files in temporary folders, from their names through writing and listing to
// retention. Most of the writing goes through run_backup; two tests take PendingBackup through
// begin, write and finish by hand, so that they can change the folder between the steps. The
// namings below share one folder in several tests, to show which files each regards as its own.
// This helper dereferences without a check, so its arguments must form a real date and time.
LocalDateTime at(int y, unsigned mo, unsigned d, unsigned h, unsigned mi, unsigned s = 0) {
  return *LocalDateTime::make(y, mo, d, h, mi, s);
}

// The extension is given with a dot here and without one below; the expected names show a single
// dot either way.
const Naming plain("marlow", ".db");
const Naming mine("marlow", "db", "3f9a1c2e");
// Differs from mine only in the id, so the id alone accounts for any difference in what the two
// accept.
const Naming theirs("marlow", "db", "77aa01");

TEST(BackupNames, FormsAndRecognisesNames) {
  EXPECT_EQ(plain.file_name(at(2026, 1, 4, 2, 0), 1), "marlow-backup-2026-01-04-020000.db");
  // Copy 0 gives the same name as copy 1; a number appears only from 2 on.
  EXPECT_EQ(plain.file_name(at(2026, 1, 4, 2, 0), 0), "marlow-backup-2026-01-04-020000.db");
  EXPECT_EQ(plain.file_name(at(2026, 1, 4, 2, 0), 2), "marlow-backup-2026-01-04-020000-2.db");
  EXPECT_EQ(mine.file_name(at(2026, 1, 4, 2, 0), 1), "marlow-backup-2026-01-04-020000.3f9a1c2e.db");
  // The copy number goes before the id, directly after the stamp.
  EXPECT_EQ(mine.file_name(at(2026, 1, 4, 2, 0), 3),
            "marlow-backup-2026-01-04-020000-3.3f9a1c2e.db");

  // Columns are the naming, the name, the moment parsed ("-" for none) and the copy number. A
  // naming with an id also accepts names without one, but one without an id refuses tagged names.
  // A suffix of -123456 still parses as a backup yet counts as copy 1, and 30 February is refused
  // because the day does not exist.
  const std::tuple<const Naming*, const char*, const char*, std::uint32_t> cases[] = {
      {&plain, "marlow-backup-2026-01-04-020000.db", "2026-01-04T02:00:00", 1},
      {&plain, "marlow-backup-2026-01-04-020000-2.db", "2026-01-04T02:00:00", 2},
      {&plain, "marlow-backup-2026-01-04-020000-123456.db", "2026-01-04T02:00:00", 1},
      {&plain, "marlow-backup-2026-01-04-020000-.db", "-", 1},
      {&plain, "marlow-backup-2026-01-04-020000-2a.db", "-", 1},
      {&plain, "marlow-backup-2026-01-04.db", "-", 1},
      {&plain, "marlow-backup-2026-02-30-020000.db", "-", 1},
      {&plain, "Marlow-backup-2026-01-04-020000.db", "-", 1},
      {&plain, "marlow-backup-2026-01-04-020000.DB", "-", 1},
      {&plain, ".marlow-backup-2026-01-04-020000.db.partial", "-", 1},
      {&plain, "marlow-backup-2026-01-04-020000.3f9a1c2e.db", "-", 1},
      {&mine, "marlow-backup-2026-01-04-020000.3f9a1c2e.db", "2026-01-04T02:00:00", 1},
      {&mine, "marlow-backup-2026-01-04-020000-7.3f9a1c2e.db", "2026-01-04T02:00:00", 7},
      {&mine, "marlow-backup-2026-01-04-020000.db", "2026-01-04T02:00:00", 1},
      {&mine, "marlow-backup-2026-01-04-020000-2.db", "2026-01-04T02:00:00", 2},
      {&mine, "marlow-backup-2026-01-04-020000.77aa01.db", "-", 1},
      {&mine, "marlow-backup-2026-01-04-020000.x3f9a1c2e.db", "-", 1},
      {&theirs, "marlow-backup-2026-01-04-020000.3f9a1c2e.db", "-", 1},
  };
  for (const auto& [naming, name, taken, copy] : cases) {
    SCOPED_TRACE(name);
    const auto got = naming->parse(name);
    EXPECT_EQ(got ? got->iso() : "-", taken);
    // Asked even for names that parse refuses, where the answer has to be 1.
    EXPECT_EQ(naming->copy_of(name), copy);
  }
}

TEST(BackupNames, CopyNumberOfAName) {
  // Five digits is the longest copy number: 99999 is read, 100000 counts as 1. This keeps the six
  // digits of the time, which follow the last hyphen of an unnumbered name, from being read as
  // copy 20000.
  const std::pair<const char*, std::uint32_t> cases[] = {
      {"marlow-backup-2026-01-04-020000.db", 1},
      {"marlow-backup-2026-01-04-020000-2.db", 2},
      {"marlow-backup-2026-01-04-020000-99999.db", 99999},
      {"marlow-backup-2026-01-04-020000-100000.db", 1},
      {"marlow-backup-2026-01-04-020000-+4.db", 4},
      {"marlow-backup-2026-01-04-020000-x.db", 1},
      {"ab-3.db", 1},  // fewer than six characters before the hyphen
      {"abcdef-3", 3},
      {"nodash.db", 1},
  };
  for (const auto& [name, copy] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(copy_number(name), copy);
  }
}

// Keeps the order list_backups returns, so comparisons with it check the sorting as well.
std::vector<std::string> listed(const fs::path& folder, const Naming& naming) {
  std::vector<std::string> out;
  for (const auto& f : list_backups(folder, naming)) out.push_back(f.name);
  return out;
}

// Shows everything in the folder, hidden partial files included, unlike listed. It sorts because
// directory iteration has no set order.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// The lambda holds its own copy of the content, so it can run after the argument is gone. The
// content goes out in a single piece.
WriteBackup writes(std::string content) {
  return [content](const fin_core::PutPiece& put) { return put(content); };
}

TEST(BackupFiles, ListsOnlyThisNamingsRegularFilesNewestFirst) {
  TempFolder folder;
  for (const char* name :
       {"marlow-backup-2026-01-04-020000.db", "notes.txt",
        ".marlow-backup-2026-01-05-020000.db.partial", "marlow-backup-2026-01-04.db",
        "marlow-backup-2026-01-06-020000-2.db", "marlow-backup-2026-01-06-020000.db"})
    write_file(folder / name, "x");
  // A folder and a link under well-formed names. They carry the latest dates, so either would head
  // the list if only names were checked.
  fs::create_directory(folder / "marlow-backup-2026-01-07-020000.db");
  fs::create_symlink(folder / "notes.txt", folder / "marlow-backup-2026-01-08-020000.db");
  // Within the same second the higher copy number counts as newer, so -2 comes before the
  // unnumbered file.
  EXPECT_EQ(listed(folder.path(), plain),
            (std::vector<std::string>{"marlow-backup-2026-01-06-020000-2.db",
                                      "marlow-backup-2026-01-06-020000.db",
                                      "marlow-backup-2026-01-04-020000.db"}));
  const auto files = list_backups(folder.path(), plain);
  // The oldest file comes last. It holds the single character written above, hence one byte, and
  // comparing the dump fixes the order of the keys too.
  EXPECT_EQ(
      files.back().json().dump(),
      R"({"path":")" + (folder / "marlow-backup-2026-01-04-020000.db").string() +
          R"(","name":"marlow-backup-2026-01-04-020000.db","taken":"2026-01-04T02:00:00","bytes":1})");
  // A folder that does not exist gives an empty list, not an error.
  EXPECT_TRUE(list_backups(folder / "absent", plain).empty());
  // A computer's naming lists the untagged names beside its own, never another computer's.
  write_file(folder / mine.file_name(at(2026, 1, 5, 2, 0), 1), "x");
  write_file(folder / theirs.file_name(at(2026, 1, 5, 3, 0), 1), "x");
  // The tagged file of the 5th sorts by date among the untagged ones, while the other id's file,
  // an hour later, is missing.
  EXPECT_EQ(
      listed(folder.path(), mine),
      (std::vector<std::string>{
          "marlow-backup-2026-01-06-020000-2.db", "marlow-backup-2026-01-06-020000.db",
          "marlow-backup-2026-01-05-020000.3f9a1c2e.db", "marlow-backup-2026-01-04-020000.db"}));
}

TEST(BackupFiles, WritesThroughAHiddenFileIntoAPrivateFolder) {
  TempFolder top;
  // Neither level exists yet, so run_backup has to create both.
  const fs::path folder = top / "made" / "Backups";
  const auto first = run_backup(folder, mine, at(2026, 1, 4, 2, 0), 10, writes("snapshot"));
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(first->path, folder / "marlow-backup-2026-01-04-020000.3f9a1c2e.db");
  EXPECT_EQ(first->bytes, 8u);
  EXPECT_TRUE(first->pruned.empty());
  // Same moment as the first call, so the plain name is taken and the second backup becomes copy
  // 2.
  const auto second = run_backup(folder, mine, at(2026, 1, 4, 2, 0), 10, writes("snapshot 2"));
  ASSERT_TRUE(second);
  EXPECT_EQ(second->path.filename(), "marlow-backup-2026-01-04-020000-2.3f9a1c2e.db");
  EXPECT_EQ(listed(folder, mine).front(), "marlow-backup-2026-01-04-020000-2.3f9a1c2e.db");
  struct stat st {};
  // The parent made on the way must be as private as the backup folder itself: 0700 lets in only
  // the owner.
  for (const fs::path& made : {top / "made", folder}) {
    ASSERT_EQ(::stat(made.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << made;
  }
  ASSERT_EQ(::stat(second->path.c_str(), &st), 0);
  // Read and write for the owner alone; the mask strips the file-type bits that st_mode also
  // carries.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(BackupFiles, EveryFailureLeavesNoPartialFile) {
  TempFolder top;
  write_file(top / "a-file", "x");
  fs::create_directories(top / "elsewhere");
  fs::create_directory_symlink(top / "elsewhere", top / "linked");
  const fs::path folder = top / "Backups";
  // Puts some data before failing, so there is a partly filled file to clear away. If put itself
  // fails, its own error is passed on.
  const auto refuses = [](const fin_core::PutPiece& put) -> tl::expected<void, std::string> {
    if (auto half = put("half"); !half) return half;
    return tl::unexpected(std::string("database error: disk I/O error"));
  };
  // Each row gives a target folder, a writer and the exact error text. The first two fail during
  // the write, the last two because of the folder.
  const std::tuple<const char*, fs::path, WriteBackup, std::string> cases[] = {
      {"nothing written", folder, writes(""), "The backup came out empty."},
      {"the write's own message", folder, refuses, "database error: disk I/O error"},
      {"a file where the folder should be", top / "a-file", writes("x"),
       "Couldn't open the backup folder " + (top / "a-file").string() + ": Not a directory"},
      {"a folder reached through a link", top / "linked" / "Backups", writes("x"),
       std::string(kFolderLink)},
  };
  for (const auto& [name, where, write, want] : cases) {
    SCOPED_TRACE(name);
    const auto got = run_backup(where, plain, at(2026, 1, 4, 2, 0), 10, write);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error(), want);
    // A refused attempt need not have created the folder, and iterating over a missing one would
    // throw.
    if (fs::is_directory(folder)) {
      EXPECT_EQ(names_in(folder), std::vector<std::string>{});
    }
  }
  // The link was refused before anything was created through it: no Backups folder appeared at its
  // target.
  EXPECT_TRUE(fs::is_empty(top / "elsewhere"));
}

TEST(BackupFiles, ClearsALeftPartialAndNeverReplacesANameTakenMeanwhile) {
  TempFolder folder;
  // Sits at the very name begin will choose for this moment, so begin has to deal with it.
  write_file(folder / ".marlow-backup-2026-01-04-020000.db.partial", "left by a crash");
  auto pending = PendingBackup::begin(folder.path(), plain, at(2026, 1, 4, 2, 0));
  ASSERT_TRUE(pending);
  // The old content is gone before the first write, so none of it can end up in the new backup.
  EXPECT_EQ(read_file(pending->partial_path()), "");
  const auto written = pending->write(writes("ours"));
  // Placed after begin settled on the name and before finish uses it, which is the gap this test
  // is about.
  write_file(pending->final_path(), "appeared meanwhile");
  // finish is called on a moved object and takes the result of write; pending is not used after
  // this.
  const auto done = std::move(*pending).finish(written, 10);
  ASSERT_TRUE(done);
  // Instead of replacing the file that appeared, finish moves on to the next copy number.
  EXPECT_EQ(done->path.filename(), "marlow-backup-2026-01-04-020000-2.db");
  EXPECT_EQ(read_file(done->path), "ours");
  EXPECT_EQ(read_file(folder / "marlow-backup-2026-01-04-020000.db"), "appeared meanwhile");
  EXPECT_EQ(names_in(folder.path()),
            (std::vector<std::string>{"marlow-backup-2026-01-04-020000-2.db",
                                      "marlow-backup-2026-01-04-020000.db"}));
}

// Whatever is swapped in at the partial file's name while the backup is written (the books
// under another name, a link, a named pipe, another file) is refused unopened and left where it
// is; nothing at the names a backup uses makes it wait.
TEST(BackupFiles, OnlyTheFileItWroteBecomesTheBackup) {
  TempFolder top;
  write_file(top / "books.db", "the live books");
  const fs::path folder = top / "Backups";
  // Each entry pairs a label with a function that puts something else at the path it is given.
  const std::pair<const char*, std::function<void(const fs::path&)>> swaps[] = {
      {"a hard link to the books",
       [&](const fs::path& p) { fs::create_hard_link(top / "books.db", p); }},
      {"a link to them", [&](const fs::path& p) { fs::create_symlink(top / "books.db", p); }},
      {"a named pipe", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
      {"another file", [](const fs::path& p) { write_file(p, "someone else's"); }},
  };
  for (const auto& [what, put_in] : swaps) {
    SCOPED_TRACE(what);
    // A refused swap leaves its file behind, so the folder must go before the next round begins.
    fs::remove_all(folder);
    auto pending = PendingBackup::begin(folder, plain, at(2026, 1, 4, 2, 0));
    ASSERT_TRUE(pending);
    // The content is complete before the swap, so the refusal can only come from what finish finds
    // at the name.
    const auto written = pending->write(writes("the snapshot"));
    const fs::path partial = pending->partial_path();
    // The name must be free first, since making a link or a pipe fails where something already
    // exists.
    fs::remove(partial);
    put_in(partial);
    const auto done = std::move(*pending).finish(written, 10);
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error(), fin_core::file_io::kReplacedText);
    // The swapped-in entry is still there under the partial name, and nothing appeared under a
    // final one.
    EXPECT_EQ(names_in(folder), std::vector<std::string>{partial.filename().string()});
    EXPECT_TRUE(list_backups(folder, plain).empty());
    // The first two swaps lead to this very file, so writing through them would show here.
    EXPECT_EQ(read_file(top / "books.db"), "the live books");
  }

  // Named pipes at every name the next backups would use are passed over at once.
  fs::remove_all(folder);
  fs::create_directory(folder);
  // Blocks both the final and the hidden name of copies 1 and 2, leaving copy 3 as the first free
  // one. An ordinary open of a pipe waits for its other end, so touching one carelessly would hang
  // the test.
  for (std::uint32_t copy = 1; copy <= 2; ++copy) {
    const std::string name = plain.file_name(at(2026, 1, 4, 2, 0), copy);
    for (const auto& pipe : {name, "." + name + ".partial"})
      ASSERT_EQ(::mkfifo((folder / pipe).c_str(), 0600), 0);
  }
  const auto done = run_backup(folder, plain, at(2026, 1, 4, 2, 0), 10, writes("the snapshot"));
  ASSERT_TRUE(done) << done.error();
  EXPECT_EQ(done->path.filename(), plain.file_name(at(2026, 1, 4, 2, 0), 3));
  EXPECT_EQ(read_file(done->path), "the snapshot");
}

// The partial file of an interrupted backup, and what earlier versions left (the snapshot's
// temporary and its journal), go at the next start; another computer's, or one of a name
// without an id, may be a backup under way and stays.
TEST(BackupFiles, RemovesOnlyThisComputersInterruptedTemporaries) {
  TempFolder folder;
  // The flag says whether the file must be gone afterwards. Four rows are marked true, all with
  // this id and a recognised temporary ending; a -wal ending, a finished backup and an unrelated
  // name stay.
  const std::pair<std::string, bool> names[] = {
      {".." + mine.file_name(at(2026, 1, 4, 2, 0), 1) + ".partial.tmp", true},
      {".." + mine.file_name(at(2026, 1, 4, 2, 0), 1) + ".partial.tmp-journal", true},
      {".." + mine.file_name(at(2026, 1, 4, 2, 0), 2) + ".partial.tmp", true},
      {".." + theirs.file_name(at(2026, 1, 4, 2, 0), 1) + ".partial.tmp", false},
      {".." + theirs.file_name(at(2026, 1, 4, 2, 0), 1) + ".partial.tmp-journal", false},
      {".." + mine.file_name(at(2026, 1, 4, 2, 0), 1) + ".partial.tmp-wal", false},
      {".." + plain.file_name(at(2026, 1, 4, 2, 0), 1) + ".partial.tmp", false},
      {"." + mine.file_name(at(2026, 1, 4, 2, 0), 1) + ".partial", true},
      {"." + theirs.file_name(at(2026, 1, 4, 2, 0), 1) + ".partial", false},
      {mine.file_name(at(2026, 1, 5, 2, 0), 1), false},
      {"..notes.txt.partial.tmp", false},
  };
  for (const auto& [name, _] : names) write_file(folder / name, "x");
  // Only files: a pipe or a link under such a name is not this computer's backup.
  ASSERT_EQ(
      ::mkfifo((folder / ("." + mine.file_name(at(2026, 1, 4, 3, 0), 1) + ".partial")).c_str(),
               0600),
      0);
  // The target does not exist, so fs::exists would say false whether or not the link is still
  // there.
  fs::create_symlink(folder / "elsewhere",
                     folder / ("." + mine.file_name(at(2026, 1, 4, 4, 0), 1) + ".partial"));
  const auto removed = remove_interrupted(folder.path(), mine);
  // The count covers the pipe and the link as well: removing either would make it five or more.
  EXPECT_EQ(removed.size(), 4u);
  for (const auto& [name, gone] : names) EXPECT_EQ(fs::exists(folder / name), !gone) << name;
  // Without an id, the names without one are this naming's own.
  EXPECT_EQ(remove_interrupted(folder.path(), plain).size(), 1u);
}

TEST(BackupRetention, KeepsTheNewestAndNeverTheNewFileOrAnotherComputersCopies) {
  struct Case {
    const char* name;
    std::vector<const char*> existing;  // names of this computer's files, tagged or not
    LocalDateTime now;
    std::uint32_t keep;
    std::vector<std::string> kept;
  };
  // In the first case five old files and the new one make six, and three go. In the last, the new
  // file is dated before all the others: with keep 2 it takes one place and the newest old file
  // the other, so 1 and 2 February go although they are later than the new backup.
  const std::vector<Case> cases = {
      {"keep 3 of six",
       {"2026-01-01-020000.3f9a1c2e", "2026-01-02-020000", "2026-01-03-020000.3f9a1c2e",
        "2026-01-04-020000", "2026-01-05-020000.3f9a1c2e"},
       at(2026, 1, 6, 2, 0),
       3,
       {"2026-01-06-020000", "2026-01-05-020000", "2026-01-04-020000"}},
      {"keep 0 counts as 1",
       {"2026-01-01-020000.3f9a1c2e"},
       at(2026, 1, 6, 2, 0),
       0,
       {"2026-01-06-020000"}},
      {"the clock went back",
       {"2026-02-01-020000.3f9a1c2e", "2026-02-02-020000.3f9a1c2e", "2026-02-03-020000"},
       at(2026, 1, 6, 2, 0),
       2,
       {"2026-02-03-020000", "2026-01-06-020000"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    for (const char* stamp : c.existing)
      write_file(folder / ("marlow-backup-" + std::string(stamp) + ".db"), "old");
    for (int i = 1; i <= 4; ++i)  // another computer's copies in the shared folder
      write_file(folder / theirs.file_name(at(2025, 6, static_cast<unsigned>(i), 2, 0), 1),
                 "theirs");
    // Dated after every other file, so it would use up a place if it counted toward keep; the four
    // above are the oldest and would be the first to go.
    write_file(folder / theirs.file_name(at(2027, 1, 1, 2, 0), 1), "theirs");
    const auto done = run_backup(folder.path(), mine, c.now, c.keep, writes("new"));
    ASSERT_TRUE(done);
    std::vector<std::string> kept;
    // The stamp leaves out the id, so tagged and untagged files compare alike, in the newest-first
    // order of the list.
    for (const auto& f : list_backups(folder.path(), mine)) kept.push_back(f.taken.stamp());
    EXPECT_EQ(kept, c.kept);
    // The existing files plus the new one, less those kept: 5 + 1 - 3 = 3 in the first case, 1 in
    // the second and 2 in the third.
    EXPECT_EQ(done->pruned.size(), c.existing.size() + 1 - c.kept.size());
    const auto their_own = std::count_if(fs::directory_iterator(folder.path()), {}, [](auto& e) {
      return e.path().filename().string().find(".77aa01.") != std::string::npos;
    });
    // The four old copies and the one from 2027 are all still there, whatever keep was.
    EXPECT_EQ(their_own, 5);
  }
}

}  // namespace

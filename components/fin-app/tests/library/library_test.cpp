// The library folder: copying without overwriting, staying inside the folder, the library-folder
// setting and taking in the older layout.
#include "fin_app/library/library.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "app_fixture.hpp"

namespace fin_app {
namespace {

namespace fs = std::filesystem;
using testing::AppTest;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

// Counts regular files at every depth. A link to a regular file counts too, as is_regular_file
// follows links, and a missing folder throws, because the iterator is given no error_code.
std::size_t files_in(const fs::path& folder) {
  std::size_t n = 0;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (e.is_regular_file()) ++n;
  return n;
}

// Each call returns the path relative to the root, with forward slashes, and makes missing folders
// on the way: "lib" does not exist before the first call.
TEST(LibraryFileAt, SameBytesOnceOtherBytesNumbered) {
  TempDir tmp;
  const fs::path root = tmp / "lib";
  const fs::path folder = fs::path("Bills") / "City Power" / "2026";
  EXPECT_EQ(library::file_at(root, "one", folder, "a.pdf"), "Bills/City Power/2026/a.pdf");
  EXPECT_EQ(library::file_at(root, "one", folder, "a.pdf"), "Bills/City Power/2026/a.pdf");
  // The plain name is taken by other bytes ("one"), so the copy gets the first free number, which
  // starts at 2.
  EXPECT_EQ(library::file_at(root, "two", folder, "a.pdf"), "Bills/City Power/2026/a (2).pdf");
  // Bytes of the numbered copy, filed under the plain name, find that copy.
  EXPECT_EQ(library::file_at(root, "two", folder, "a.pdf"), "Bills/City Power/2026/a (2).pdf");
  // Names are compared without regard to case: "a.pdf" and "a (2).pdf" both count as taken for
  // "A.PDF", so the number is 3, while the new file keeps the case it was given. This keeps the
  // result the same on file systems that ignore case.
  EXPECT_EQ(library::file_at(root, "three", folder, "A.PDF"), "Bills/City Power/2026/A (3).PDF");
  EXPECT_EQ(read_file(root / folder / "a.pdf"), "one");
  EXPECT_EQ(read_file(root / folder / "a (2).pdf"), "two");
  // Five calls with three different contents leave three files, so the two repeats wrote nothing.
  EXPECT_EQ(files_in(root), 3u);
}

TEST(LibraryFileAt, NeverWritesThroughALinkNorLeavesTheFolder) {
  TempDir tmp;
  const fs::path root = tmp / "lib";
  const fs::path outside = tmp / "outside.txt";
  write_file(outside, "keep me");
  fs::create_directories(root / "Other" / "2026");
  // The link takes up the plain name. Filing has to count it as taken and move on to "a (2).pdf",
  // not open it, or "new" would land in outside.txt.
  fs::create_symlink(outside, root / "Other" / "2026" / "a.pdf");
  EXPECT_EQ(library::file_at(root, "new", fs::path("Other") / "2026", "a.pdf"),
            "Other/2026/a (2).pdf");
  EXPECT_EQ(read_file(outside), "keep me");

  // A folder of the library replaced by a link to elsewhere is not followed.
  const fs::path elsewhere = tmp / "elsewhere";
  fs::create_directories(elsewhere);
  fs::create_symlink(elsewhere, root / "Receipts");
  // A link in place of a file only costs a number, but a link in place of a folder refuses the
  // whole filing. Even the "2026" below it must not be made, which the empty "elsewhere" shows.
  const auto linked = library::file_at(root, "x", fs::path("Receipts") / "2026", "r.pdf");
  EXPECT_FALSE(linked);
  EXPECT_TRUE(fs::is_empty(elsewhere));

  // Names that are not one plain component are refused before anything is made.
  for (const char* name : {"../x.pdf", "..", ".hidden.pdf", "a/b.pdf", ""}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(library::file_at(root, "x", "Other", name));
  }
  // The folder argument is held to the same rule as the name: lib/../up would be tmp/up, beside
  // the library.
  EXPECT_FALSE(library::file_at(root, "x", fs::path("..") / "up", "a.pdf"));
  EXPECT_FALSE(fs::exists(tmp / "up"));
}

// The library itself is opened with no link followed at any step: it, or a folder on its way,
// replaced by a link since it was chosen is left alone.
TEST(LibraryFileAt, NeverReachesTheLibraryThroughALink) {
  TempDir tmp;
  fs::create_directories(tmp / "elsewhere" / "lib");
  fs::create_directory_symlink(tmp / "elsewhere" / "lib", tmp / "lib");
  fs::create_directory_symlink(tmp / "elsewhere", tmp / "parent");
  // Three ways to meet a link: as the last component, as the last component with a trailing
  // separator (appending "" adds one, and the system would then resolve the link), and as a parent
  // folder.
  for (const auto& root : {tmp / "lib", tmp / "lib" / "", tmp / "parent" / "lib"}) {
    SCOPED_TRACE(root.string());
    const auto filed = library::file_at(root, "x", "Other", "a.pdf");
    // Stops the test here on success, since error() on the next line may only be read from a
    // failed result.
    ASSERT_FALSE(filed);
    EXPECT_EQ(filed.error(), library::kLibraryLink);
  }
  EXPECT_TRUE(fs::is_empty(tmp / "elsewhere" / "lib"));
}

// The institution is what stands between a leading year-month and the word "statement". A final
// group of four digits is dropped as an account number, while the five digits of "Bank 12345"
// stay. If a part is missing, or nothing is left once the digits are dropped, as with "2024-03
// 1234 statement.pdf", the answer is "Earlier".
TEST(LibraryOldLayout, InstitutionFromOldNames) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"2024-03 First Bank 1234 statement.pdf", "First Bank"},
      {"2024-03 First Bank statement.csv", "First Bank"},
      {"2024-03 Bank 12345 statement.pdf", "Bank 12345"},
      {"March First Bank statement.pdf", "Earlier"},
      {"2024-03 First Bank.pdf", "Earlier"},
      {"2024-03 1234 statement.pdf", "Earlier"},
      {"2024-03", "Earlier"},
  };
  for (const auto& [name, want] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(library::old_institution(name), want);
  }
}

// Old files lie under year/account. They move to Statements/institution/year, so the year comes
// from the old folder, the institution from the file name, and the account folder is dropped.
TEST(LibraryOldLayout, MovesStatementsAndLeavesTheRest) {
  TempDir tmp;
  const fs::path old_root = tmp / "Statements";
  const fs::path lib = tmp / "Marlow";
  fs::create_directories(old_root / "2024" / "Checking");
  fs::create_directories(old_root / "2023" / "Card");
  fs::create_directories(old_root / "misc");
  write_file(old_root / "2024" / "Checking" / "2024-03 First Bank 1234 statement.pdf", "march");
  write_file(old_root / "2024" / "Checking" / "2024-04 First Bank 1234 statement.pdf", "april");
  // This name gives no institution, so the file goes to "Earlier" under 2023, its old folder's
  // year.
  write_file(old_root / "2023" / "Card" / "scan.pdf", "scan");
  write_file(old_root / "misc" / "keep.txt", "keep");
  // Already in the library with the same bytes, and with other bytes.
  fs::create_directories(lib / "Statements" / "First Bank" / "2024");
  write_file(lib / "Statements" / "First Bank" / "2024" / "2024-03 First Bank 1234 statement.pdf",
             "march");
  write_file(lib / "Statements" / "First Bank" / "2024" / "2024-04 First Bank 1234 statement.pdf",
             "other");

  // The count is of old files dealt with, not of new files made: "march" is already in the library
  // with the same bytes and still counts, beside "april" and "scan".
  EXPECT_EQ(library::move_old_statements(old_root, lib), 3u);
  const fs::path bank = lib / "Statements" / "First Bank" / "2024";
  EXPECT_EQ(read_file(bank / "2024-03 First Bank 1234 statement.pdf"), "march");
  EXPECT_EQ(read_file(bank / "2024-04 First Bank 1234 statement.pdf"), "other");
  EXPECT_EQ(read_file(bank / "2024-04 First Bank 1234 statement (2).pdf"), "april");
  EXPECT_EQ(read_file(lib / "Statements" / "Earlier" / "2023" / "scan.pdf"), "scan");
  // Year folders go once they are emptied, including that of "march", whose old copy is removed
  // because the library holds the same bytes.
  EXPECT_FALSE(fs::exists(old_root / "2024"));
  EXPECT_FALSE(fs::exists(old_root / "2023"));
  EXPECT_EQ(read_file(old_root / "misc" / "keep.txt"), "keep");  // so "Statements" stays
  // A second run finds no year folders and moves nothing, and a missing old folder is zero as
  // well, not an error.
  EXPECT_EQ(library::move_old_statements(old_root, lib), 0u);
  EXPECT_EQ(library::move_old_statements(tmp / "none", lib), 0u);
}

TEST(LibraryOldLayout, ALinkAtTheTargetIsNeverWrittenThrough) {
  TempDir tmp;
  const fs::path old_root = tmp / "Statements";
  const fs::path lib = tmp / "Marlow";
  const fs::path outside = tmp / "outside.txt";
  write_file(outside, "keep me");
  fs::create_directories(old_root / "2024" / "Checking");
  write_file(old_root / "2024" / "Checking" / "2024-03 First Bank statement.pdf", "march");
  fs::create_directories(lib / "Statements" / "First Bank" / "2024");
  fs::create_symlink(
      outside, lib / "Statements" / "First Bank" / "2024" / "2024-03 First Bank statement.pdf");
  // Unlike file_at, which numbers past a link, the move reports failure here. The old file has to
  // stay where it was, so that no statement is lost.
  EXPECT_FALSE(library::move_old_statements(old_root, lib));
  EXPECT_EQ(read_file(outside), "keep me");
  EXPECT_EQ(read_file(old_root / "2024" / "Checking" / "2024-03 First Bank statement.pdf"),
            "march");
}

class LibraryApp : public AppTest {
 protected:
  // Only names the path. The folder is not made here, so a test can put something else in its
  // place first.
  fs::path default_root() { return dir / "Marlow"; }
};

TEST_F(LibraryApp, FolderSettingChoosesTheLibrary) {
  fin_app::library::with_library(*app, default_root());
  EXPECT_EQ(app->library(), default_root());

  set(library::kFolderSetting, "   ");
  // The setting is read when with_library is called, so each change needs another call to take
  // effect. A setting of blanks counts as none.
  fin_app::library::with_library(*app, default_root());
  EXPECT_EQ(app->library(), default_root());

  set(library::kFolderSetting, (dir / "chosen").string());
  fin_app::library::with_library(*app, default_root());
  EXPECT_EQ(app->library(), dir / "chosen");
  // The default is remembered apart from the folder in use, so that clearing the setting later can
  // return to it.
  EXPECT_EQ(app->default_library(), default_root());
}

TEST_F(LibraryApp, SetLibraryFolder) {
  fin_app::library::with_library(*app, default_root());
  // Folds success and refusal into one string, so both can be compared with the text a user would
  // see.
  const auto show = [](const Result<std::string>& r) { return r ? *r : r.error().text(); };

  EXPECT_EQ(show(fin_app::library::set_library_folder(*app, "relative/path")),
            "Enter the full path of the folder, for example /Users/you/Documents/Marlow or "
            "C:\\Users\\you\\Documents\\Marlow.");
  EXPECT_EQ(setting(library::kFolderSetting), "(absent)");

  // A regular file cannot hold a folder, so making "a-file/sub" fails on any system.
  write_file(dir / "a-file", "x");
  // rfind with position 0 gives 0 only if the text starts with the prefix. The rest is the reason
  // for the failure and is left unchecked. A refused folder must not reach the setting.
  EXPECT_EQ(show(fin_app::library::set_library_folder(*app, (dir / "a-file" / "sub").string()))
                .rfind("Couldn't use that folder: ", 0),
            0u);
  EXPECT_EQ(setting(library::kFolderSetting), "(absent)");

  const fs::path chosen = dir / "Chosen Library";
  // Blanks and line ends around the path are trimmed, while the space inside "Chosen Library"
  // stays. The folder is made if missing, and the file used to test writing is gone afterwards.
  EXPECT_EQ(show(fin_app::library::set_library_folder(*app, "  " + chosen.string() + "\n")),
            chosen.string());
  EXPECT_EQ(setting(library::kFolderSetting), chosen.string());
  EXPECT_EQ(app->library(), chosen);
  EXPECT_TRUE(fs::is_directory(chosen));
  EXPECT_FALSE(fs::exists(chosen / ".marlow-write-test"));

  // A folder chosen through a link is the folder it leads to, resolved now and kept so.
  fs::create_directory_symlink(chosen, dir / "via link");
  EXPECT_EQ(show(fin_app::library::set_library_folder(*app, (dir / "via link").string() + "/")),
            chosen.string());
  EXPECT_EQ(setting(library::kFolderSetting), chosen.string());
  EXPECT_EQ(app->library(), chosen);

  // Blank input goes back to the default. The setting is then stored as empty, no longer absent.
  EXPECT_EQ(show(fin_app::library::set_library_folder(*app, "   ")), default_root().string());
  EXPECT_EQ(setting(library::kFolderSetting), "");
  EXPECT_EQ(app->library(), default_root());
}

TEST_F(LibraryApp, AdoptsTheOlderLayoutOnce) {
  const fs::path old_root = dir / "data" / "Statements";
  fs::create_directories(old_root / "2024" / "Checking");
  write_file(old_root / "2024" / "Checking" / "2024-03 First Bank statement.pdf", "march");

  EXPECT_EQ(fin_app::library::adopt_old_statements(*app, old_root), 0u);  // no library yet
  EXPECT_EQ(setting(library::kMovedSetting), "(absent)");

  fin_app::library::with_library(*app, default_root());
  // With the library anywhere but at its default place nothing is adopted, and the moved mark is
  // not set either, so the move can still happen after a return to the default.
  ASSERT_TRUE(fin_app::library::set_library_folder(*app, (dir / "elsewhere").string()));
  EXPECT_EQ(fin_app::library::adopt_old_statements(*app, old_root), 0u);
  EXPECT_EQ(setting(library::kMovedSetting), "(absent)");
  EXPECT_TRUE(fs::exists(old_root / "2024"));

  ASSERT_TRUE(fin_app::library::set_library_folder(*app, ""));
  EXPECT_EQ(fin_app::library::adopt_old_statements(*app, old_root), 1u);
  EXPECT_EQ(setting(library::kMovedSetting), "1");
  EXPECT_EQ(read_file(default_root() / "Statements" / "First Bank" / "2024" /
                      "2024-03 First Bank statement.pdf"),
            "march");

  // Once the mark is "1" the old folder is not looked at again, so statements that turn up there
  // later stay put.
  fs::create_directories(old_root / "2025" / "Checking");
  write_file(old_root / "2025" / "Checking" / "2025-01 First Bank statement.pdf", "later");
  EXPECT_EQ(fin_app::library::adopt_old_statements(*app, old_root), 0u);
  EXPECT_TRUE(fs::exists(old_root / "2025" / "Checking" / "2025-01 First Bank statement.pdf"));
}

TEST_F(LibraryApp, AMoveThatFailsIsTriedAgainNextStart) {
  const fs::path old_root = dir / "data" / "Statements";
  fs::create_directories(old_root / "2024" / "Checking");
  write_file(old_root / "2024" / "Checking" / "2024-03 First Bank statement.pdf", "march");
  // A plain file at the library's path makes it impossible to create folders below it, so the move
  // fails.
  write_file(dir / "Marlow", "a file where the library should be");
  fin_app::library::with_library(*app, default_root());
  const auto moved = fin_app::library::adopt_old_statements(*app, old_root);
  EXPECT_FALSE(moved);
  // The mark is written only after a move that succeeded. Set here, it would keep the old
  // statements from ever being adopted.
  EXPECT_EQ(setting(library::kMovedSetting), "(absent)");
  EXPECT_TRUE(fs::exists(old_root / "2024" / "Checking" / "2024-03 First Bank statement.pdf"));
}

}  // namespace
}  // namespace fin_app

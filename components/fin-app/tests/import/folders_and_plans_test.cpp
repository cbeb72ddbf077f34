// Watched folders and their scans, the receipts folder, and paystubs and Social Security
// statements applied to the household, on a real store with a fixed clock.
#include <cstdlib>
#include <filesystem>
#include <optional>

#include <fmt/format.h>

#include "app_fixture.hpp"
#include "fin_app/business/withholding.hpp"
#include "fin_app/household/household_app.hpp"
#include "fin_app/library/filing_log.hpp"
#include "fin_app/library/library.hpp"
#include "fin_app/library/paystub.hpp"
#include "fin_app/library/receipt_watch.hpp"
#include "fin_app/library/ssa.hpp"
#include "fin_app/library/vault.hpp"
#include "fin_app/library/watch.hpp"
#include "fin_core/file_io.hpp"
#include "fin_core/testing/process_locks.hpp"

namespace fin_app {
namespace {

namespace fs = std::filesystem;
namespace hh = fin_app::household;
using testing::write_file;
using watch::WatchMode;

// The file names its own account, so it can be imported from a watched folder that has no account
// set, unlike a CSV.
constexpr std::string_view kOfx =
    "OFXHEADER:100\nDATA:OFXSGML\n\n<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS>\n"
    "<BANKACCTFROM><ACCTID>000123456789<ACCTTYPE>CHECKING</BANKACCTFROM>\n<BANKTRANLIST>\n"
    "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20260112<TRNAMT>-25.00<NAME>ZZQ HARDWARE\n"
    "</BANKTRANLIST>\n</STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\n";

class FoldersTest : public testing::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    // The library and the watched folder lie side by side in dir. A watched folder inside the
    // library would be refused, and the tests that use watched() would fail at the add.
    fin_app::library::with_library(*app, dir / "Marlow");
    fs::create_directories(watched());
  }
  fs::path watched() { return dir / "Downloads"; }
  // Gives the number of folders now watched, or the message of the refusal, as text, so one
  // comparison covers both outcomes. By default a folder is added in copy mode and for financial
  // papers only.
  std::string added(std::string_view path, WatchMode mode = WatchMode::Copy,
                    bool only_financial = true) {
    auto list = watch::add_watched_folder(*app, path, mode, only_financial);
    return list ? std::to_string(list->size()) : list.error().text();
  }
  // One folder is scanned directly, without the background form's notes on the stored folder. A
  // settle of 0 lets files written a moment ago be taken, where a longer one would hold them back
  // as perhaps still being written.
  watch::WatchScan scan(std::uint64_t settle = 0) {
    return watch::scan_one_watched(*app, **watch::watched_folder(*app), settle);
  }
};

TEST_F(FoldersTest, TheComputersOwnFoldersAndTheHomeFolderAreRefused) {
  fs::create_directories(dir / "home" / "Downloads");
  const char* was = std::getenv("HOME");
  // The value is copied because the pointer from getenv may no longer be valid once setenv has
  // changed the variable.
  const std::optional<std::string> home_before =
      was ? std::optional<std::string>(was) : std::nullopt;
  ASSERT_EQ(::setenv("HOME", (dir / "home").c_str(), 1), 0);
  // The cases run in order, and only the last may be watched. Its answer of "1" therefore also
  // shows that none of the refused folders was stored before it. Spellings such as "//", a
  // trailing "/" and "/home/.." have to be brought to the folder they mean before they are judged.
  const std::pair<std::string, std::string_view> cases[] = {
      {"/", watch::kSystemFolder},
      {"//", watch::kSystemFolder},
      {"/etc", watch::kSystemFolder},
      {"/usr/share", watch::kSystemFolder},
      {(dir / "home").string(), watch::kHomeFolder},
      {(dir / "home").string() + "/", watch::kHomeFolder},
      {dir.path().string(), watch::kSystemFolder},  // the folder that holds the home folder
      {dir.path().string() + "/home/..", watch::kSystemFolder},
      {(dir / "home" / "Downloads").string(), "1"},
  };
  for (const auto& [path, want] : cases) {
    SCOPED_TRACE(path);
    EXPECT_EQ(added(path, WatchMode::Move), want);
  }
  // Where other programs and people put files; a folder of one's own inside them is watched.
  const std::pair<std::string, std::optional<std::string_view>> shared[] = {
      {"/home", watch::kSystemFolder},       {"/home/", watch::kSystemFolder},
      {"/tmp", watch::kSystemFolder},        {"/mnt", watch::kSystemFolder},
      {"/media", watch::kSystemFolder},      {"/var/tmp", watch::kSystemFolder},
      {"/run/media", watch::kSystemFolder},  {"/tmp/../mnt", watch::kSystemFolder},
      {"/home/sam/Downloads", std::nullopt}, {"/media/sam/USB", std::nullopt},
      {"/mnt/statements", std::nullopt},     {"/tmp/statements", std::nullopt},
  };
  for (const auto& [path, want] : shared) {
    SCOPED_TRACE(path);
    EXPECT_EQ(watch::unwatchable(path), want);
  }
  // Adding "/tmp" for real ties the rule to the add: a folder the rule refuses can't be watched.
  EXPECT_EQ(added("/tmp", WatchMode::Move), watch::kSystemFolder);
  // HOME belongs to the whole process, so it is put back for the tests that follow, and removed
  // again if it was not set before.
  if (home_before) {
    ::setenv("HOME", home_before->c_str(), 1);
  } else {
    ::unsetenv("HOME");
  }
}

TEST_F(FoldersTest, AddingChangingAndRemovingFolders) {
  EXPECT_EQ(added("/no/such/folder"), "That folder doesn't exist.");
  fs::create_directories(dir / "Marlow" / "Inbox");
  // The folder exists, so the refusal is for where it lies and not for a missing folder.
  EXPECT_EQ(added((dir / "Marlow").string() + "/Inbox"),
            "That's inside your Marlow folder, where Marlow files things. Use its Inbox instead, "
            "which Marlow already checks.");
  // Spaces around a typed path are dropped. The next two adds then name the same folder by a
  // trailing "/" and by a link, and both are known as the one already watched, because the
  // resolved paths are compared.
  EXPECT_EQ(added("  " + watched().string() + " "), "1");
  EXPECT_EQ(added(watched().string() + "/"), "Marlow already watches that folder.");
  fs::create_directory_symlink(watched(), dir / "link");
  EXPECT_EQ(added((dir / "link").string()), "Marlow already watches that folder.");
  // These are the values a new folder starts with: no account, kind checking, not paused and never
  // scanned. The path is stored without the spaces it was typed with.
  EXPECT_EQ(
      fin_core::json::write(watch::to_json(watch::watched_folder(*app)->value())),
      R"({"path":")" + watched().string() +
          R"(","mode":"copy","onlyFinancial":true,"paused":false,"account":"","kind":"checking",)"
          R"("lastScan":null,"lastFiled":0})");
  // An update keeps the kind when none is given and clears a blank account.
  auto only_path =
      watch::from_json(*fin_core::json::parse(R"({"path":")" + watched().string() + R"("})"));
  ASSERT_TRUE(only_path);
  only_path->account = "  Acme ";
  EXPECT_EQ(watch::update_watched_folder(*app, *only_path)->front().account, "Acme");
  EXPECT_EQ(watch::update_watched_folder(*app, *only_path)->front().kind, "checking");
  // The folder as a person types it, through a link or with a trailing "/", is the one changed
  // and removed.
  for (const std::string& typed : {watched().string() + "/", (dir / "link").string()}) {
    SCOPED_TRACE(typed);
    only_path->path = typed;
    // The typed path doubles as the account name, so each round stores a different value and the
    // check below can tell that this round's update reached the record.
    only_path->account = typed;
    const auto updated = watch::update_watched_folder(*app, *only_path);
    ASSERT_TRUE(updated) << updated.error().text();
    ASSERT_EQ(updated->size(), 1u);
    // An update finds the record through the typed path but doesn't store that spelling: the
    // resolved path stays.
    EXPECT_EQ(updated->front().path, watched().string());
    EXPECT_EQ(updated->front().account, typed);
  }
  only_path->path = "/elsewhere";
  EXPECT_EQ(watch::update_watched_folder(*app, *only_path).error().text(),
            "Marlow doesn't watch that folder.");
  // Removing a folder that isn't watched is no error and leaves the list as it was, whereas
  // updating one is refused.
  EXPECT_EQ(watch::remove_watched_folder(*app, "/elsewhere")->size(), 1u);
  EXPECT_TRUE(watch::remove_watched_folder(*app, (dir / "link").string() + "/")->empty());
  // Stopping with nothing left to watch succeeds too.
  ASSERT_TRUE(watch::stop_watching(*app));
  EXPECT_TRUE(watch::watched_folders(*app)->empty());
  // The older single folder stands in until the list is stored.
  set("watched_folders", "");
  set("watched_folder", R"({"path":"/old"})");
  // An empty setting counts as no list, so the older folder is used. A stored "[]" is a list with
  // nothing in it, and the older folder stays out of it; otherwise a person who had removed the
  // last folder would see the old one come back.
  EXPECT_EQ(watch::watched_folder(*app)->value().path, "/old");
  set("watched_folders", "[]");
  EXPECT_TRUE(watch::watched_folders(*app)->empty());
}

TEST_F(FoldersTest, AStoredListThatDoesNotReadIsNeverWrittenOver) {
  set("watched_folders", R"([{"path":"/kept","mode":"sideways"}])");
  // Reading gives an empty list and no error, so screens and scans carry on. That makes the
  // refusals below matter: an add that started from this empty list and stored it would wipe out
  // the saved folders.
  EXPECT_TRUE(watch::watched_folders(*app)->empty());
  const std::string refused =
      "saved watched folders are unreadable: unknown variant `sideways`, expected `copy` or `move`";
  EXPECT_EQ(added(watched().string()), refused);
  EXPECT_EQ(watch::stop_watching(*app).error().text(), refused);
  EXPECT_EQ(watch::remove_watched_folder(*app, "/kept").error().text(), refused);
  EXPECT_TRUE(watch::scan_watched_folders(*app).empty());
  // The text has to be the same to the byte, so that a setting which can't be read now is not
  // lost.
  EXPECT_EQ(setting("watched_folders"), R"([{"path":"/kept","mode":"sideways"}])");
}

TEST_F(FoldersTest, ScansFileNewFilesOnceAndCsvWaitsForItsAccount) {
  ASSERT_EQ(added(watched().string()), "1");
  write_file(watched() / "jan.ofx", std::string(kOfx));
  // A CSV doesn't say whose it is, and this folder has no account yet, so the first scan leaves it
  // waiting without reporting a failure.
  write_file(watched() / "feb.csv", "Date,Description,Amount\n2026-02-05,ZZQ SHOP,-4.50\n");
  // Hidden files, endings that are not taken and empty files are passed over in silence: they are
  // neither filed nor failed.
  write_file(watched() / ".hidden.pdf", "x");
  write_file(watched() / "letter.txt", "Dear friend");
  write_file(watched() / "empty.pdf", "");
  auto first = scan();
  ASSERT_EQ(first.filed.size(), 1u);
  EXPECT_EQ(first.filed[0].kind, "Bank statement");
  EXPECT_TRUE(first.failed.empty());
  EXPECT_TRUE(scan().filed.empty());  // remembered by stamp
  // The same content under a new name is passed over in copy mode.
  write_file(watched() / "jan copy.ofx", std::string(kOfx));
  EXPECT_TRUE(scan().filed.empty());
  // The CSV was not remembered: it imports once the folder names its account.
  auto folder = **watch::watched_folder(*app);
  // Nothing about feb.csv changes here, only the folder's account. It is filed by the next scan
  // because waiting files are not put in the scan's memory.
  folder.account = "Acme";
  ASSERT_TRUE(watch::update_watched_folder(*app, folder));
  const auto later = scan();
  ASSERT_EQ(later.filed.size(), 1u);
  EXPECT_EQ(later.filed[0].imported->account, "Acme");
  // Copy mode leaves the person's own file where it was.
  EXPECT_TRUE(fs::exists(watched() / "feb.csv"));

  // The background form notes the scan and logs under the folder's name.
  write_file(watched() / "mar.csv", "Date,Description,Amount\n2026-03-05,ZZQ SHOP,-9.50\n");
  // The background form is given no settle here, so the file's time is set a minute back to keep
  // it from looking as if it were still being written.
  fs::last_write_time(watched() / "mar.csv",
                      fs::file_time_type::clock::now() - std::chrono::minutes(1));
  const auto scans = watch::scan_watched_folders(*app);
  ASSERT_EQ(scans.size(), 1u);
  EXPECT_EQ(scans[0].filed.size(), 1u);
  const auto stored = **watch::watched_folder(*app);
  EXPECT_EQ(stored.last_scan, "2026-03-15 12:00");
  // The count is that of the last scan alone: mar.csv, and not the two files filed before it.
  EXPECT_EQ(stored.last_filed, 1u);
  // The log calls the folder by the last part of its path.
  EXPECT_EQ(filing_log::entries(*app)->front().source, "Downloads");
}

TEST_F(FoldersTest, MoveModeTakesOnlyTheFileReadAndFollowsNoLinks) {
  // The folder is not limited to financial papers, so that a plain note is filed too and the links
  // are the only things left behind.
  ASSERT_EQ(added(watched().string(), WatchMode::Move, false), "1");
  testing::TempDir outside;
  write_file(outside.path() / "secret.pdf", "Amount due 10.00\nDue date 03/01/2026");
  fs::create_symlink(outside.path() / "secret.pdf", watched() / "secret.pdf");
  // A link to a directory can bear a file's ending as well, so the name says nothing about what is
  // there.
  fs::create_directory_symlink(outside.path(), watched() / "folder.pdf");
  write_file(watched() / "note.txt.pdf", "just a note");
  const auto moved = scan();
  ASSERT_EQ(moved.filed.size(), 1u);
  EXPECT_EQ(moved.filed[0].original, "note.txt.pdf");
  // In move mode the original goes once it is filed. The link beside it stays, and so does the
  // file it leads to, which is outside the watched folder and not Marlow's to take.
  EXPECT_FALSE(fs::exists(watched() / "note.txt.pdf"));
  EXPECT_TRUE(fs::is_symlink(watched() / "secret.pdf"));
  EXPECT_TRUE(fs::exists(outside.path() / "secret.pdf"));
  EXPECT_EQ(vault::list(*app, "")->size(), 1u);
}

// A hard link to the store among the downloads is named and left where it is, unopened: closing
// a descriptor of ours on it would drop the process's locks on the store.
TEST_F(FoldersTest, AFileThatIsTheStoreItselfIsRefusedUnopened) {
  // Move mode is the harder case: a store taken for a document would be carried out of the folder
  // as well as opened.
  ASSERT_EQ(added(watched().string(), WatchMode::Move, true), "1");
  // The locks have to be held before the scan for the same check at the end to mean anything.
  ASSERT_TRUE(fin_core::testing::locked_by_this_process(dir / "marlow.db"));
  fs::create_hard_link(dir / "marlow.db", watched() / "scan.pdf");
  const auto scanned = scan();
  EXPECT_TRUE(scanned.filed.empty());
  EXPECT_EQ(
      scanned.failed,
      (std::vector<inbox::Failure>{{"scan.pdf", std::string(fin_core::file_io::kStoreFile)}}));
  EXPECT_TRUE(fs::exists(watched() / "scan.pdf"));
  EXPECT_TRUE(fin_core::testing::locked_by_this_process(dir / "marlow.db"));
}

// A watched folder is resolved when it is added, so a link the person names stands for the folder
// it leads to, and afterwards it is opened with no link followed at any step: however it was
// spelled, and whatever was swapped for a link since, the files of another folder stay put.
TEST_F(FoldersTest, NoLinkIsFollowedToAWatchedFolder) {
  testing::TempDir outside;
  const fs::path mine = dir / "mine";
  // A folder refused as a whole gives one failure under the folder's path, not one for each file
  // in it. The path is passed in because it is reported as stored, trailing slash included.
  const auto left_alone = [&](const std::string& path) {
    const auto scanned = scan();
    EXPECT_TRUE(scanned.filed.empty());
    EXPECT_EQ(scanned.failed,
              (std::vector<inbox::Failure>{{path, std::string(watch::kLinkFolder)}}));
  };
  {
    // The link leads to real when it is added, so real is what gets stored. Pointing the link at
    // outside/a afterwards changes nothing: the scan still takes mine.pdf from real, and the three
    // bills behind the new link stay.
    SCOPED_TRACE("a link spelled with a trailing slash is taken as its folder");
    const fs::path real = dir / "real";
    fs::create_directories(real);
    write_file(real / "mine.pdf", "Amount due 10.00\nDue date 03/01/2026");
    fs::create_directory_symlink(real, mine);
    ASSERT_EQ(added(mine.string() + "/", WatchMode::Move, false), "1");
    EXPECT_EQ((**watch::watched_folder(*app)).path, real.string());
    EXPECT_EQ(added(mine.string()), "Marlow already watches that folder.");
    fs::remove(mine);
    testing::three_bills(outside.path() / "a", "pdf");
    fs::create_directory_symlink(outside.path() / "a", mine);
    const auto scanned = scan();
    ASSERT_EQ(scanned.filed.size(), 1u);
    EXPECT_EQ(scanned.filed[0].original, "mine.pdf");
    EXPECT_EQ(testing::files_in(outside.path() / "a"), 3u);
    // The link is removed and the list emptied, so that the next block can use the same path as a
    // plain folder.
    fs::remove(mine);
    ASSERT_TRUE(watch::stop_watching(*app));
  }
  {
    // Here the stored path itself becomes a link. The add resolved a real folder, so nothing about
    // the record has changed, and only refusing links at the time of opening protects the files
    // behind it.
    SCOPED_TRACE("a folder spelled with a trailing slash, swapped for a link since");
    fs::create_directories(mine);
    ASSERT_EQ(added(mine.string() + "/", WatchMode::Move, false), "1");
    EXPECT_EQ((**watch::watched_folder(*app)).path, mine.string());
    fs::remove(mine);
    testing::three_bills(outside.path() / "b", "pdf");
    fs::create_directory_symlink(outside.path() / "b", mine);
    left_alone(mine.string());
    EXPECT_EQ(testing::files_in(outside.path() / "b"), 3u);
    // A record stored with the slash, as earlier adds kept it, is opened the same way.
    set("watched_folders",
        R"([{"path":")" + mine.string() + R"(/","mode":"move","onlyFinancial":false}])");
    // A trailing slash normally makes the system follow a link in the last place even when it is
    // told not to, so a record stored this way has to be opened without its slash. The failure
    // still shows the path as stored.
    left_alone(mine.string() + "/");
    EXPECT_EQ(testing::files_in(outside.path() / "b"), 3u);
    fs::remove(mine);
    ASSERT_TRUE(watch::stop_watching(*app));
  }
  {
    // The last step of the path is a real folder this time and the link is its parent. Checking
    // only the last step would let it through, so links have to be refused at each one.
    SCOPED_TRACE("its parent swapped for a link to a tree holding a folder of that name");
    const fs::path deep = dir / "p" / "mine";
    fs::create_directories(deep);
    ASSERT_EQ(added(deep.string(), WatchMode::Move, false), "1");
    // The parent is renamed and not removed, which frees its path for the link while the folder
    // first watched still exists elsewhere.
    fs::rename(dir / "p", dir / "p before");
    testing::three_bills(outside.path() / "tree" / "mine", "pdf");
    fs::create_directory_symlink(outside.path() / "tree", dir / "p");
    left_alone(deep.string());
    EXPECT_EQ(testing::files_in(outside.path() / "tree" / "mine"), 3u);
    // Added again, it is the folder the path leads to now: the one left alone watches nothing.
    EXPECT_EQ(added(deep.string()), "2");
    EXPECT_EQ(watch::watched_folders(*app)->back().path,
              (outside.path() / "tree" / "mine").string());
  }
  // Over all three blocks only mine.pdf reached the vault, and none of the bills from outside did.
  EXPECT_EQ(vault::list(*app, "")->size(), 1u);
}

// The add's questions are asked again at each scan of the folder as opened: one that has come to
// lie inside the library is left alone, its bill neither filed nor taken out of the library.
TEST_F(FoldersTest, AFolderNowInsideTheLibraryIsLeftAlone) {
  // The folder starts outside the library, which is dir/Marlow at this point, so the add is
  // accepted.
  const fs::path papers = dir / "Home" / "Papers";
  fs::create_directories(papers);
  ASSERT_EQ(added(papers.string(), WatchMode::Move, false), "1");
  // The library moves, not the watched folder: dir/Home now holds Papers. The record was right
  // when it was stored and is not any more, which is why asking at the add alone is not enough.
  ASSERT_TRUE(library::set_library_folder(*app, (dir / "Home").string()));
  write_file(papers / "bill.pdf", "Amount due 10.00\nDue date 03/01/2026");
  const auto scanned = scan();
  EXPECT_TRUE(scanned.filed.empty());
  // The sentence is the one an add would give, reported under the folder's path.
  EXPECT_EQ(scanned.failed,
            (std::vector<inbox::Failure>{
                {papers.string(),
                 "That's inside your Marlow folder, where Marlow files things. Use its Inbox "
                 "instead, which Marlow already checks."}}));
  EXPECT_TRUE(fs::exists(papers / "bill.pdf"));
  EXPECT_TRUE(vault::list(*app, "")->empty());

  // Pass after pass in the background, it is logged once: the log's other entries stay.
  for (int pass = 0; pass < 3; ++pass) ASSERT_EQ(watch::scan_watched_folders(*app).size(), 1u);
  const auto log = filing_log::entries(*app);
  ASSERT_TRUE(log);
  EXPECT_EQ(std::ranges::count(*log, std::string("Papers"), &filing_log::FilingEntry::source), 1);
  EXPECT_TRUE(fs::exists(papers / "bill.pdf"));
}

// A link among a watched folder's files is named once with why; what it points at stays unread.
TEST_F(FoldersTest, ALinkAmongTheFilesIsNamedOnce) {
  ASSERT_EQ(added(watched().string(), WatchMode::Move, true), "1");
  testing::TempDir outside;
  // Behind the link is a statement that would be filed if it were read, so an empty result can't
  // be put down to its content.
  write_file(outside.path() / "secret.ofx", std::string(kOfx));
  fs::create_symlink(outside.path() / "secret.ofx", watched() / "secret.ofx");
  EXPECT_EQ(scan().failed,
            (std::vector<inbox::Failure>{{"secret.ofx", std::string(inbox::kLinkFile)}}));
  // The link is remembered once it has been named, so later scans say nothing about it.
  EXPECT_TRUE(scan().failed.empty());
  EXPECT_TRUE(fs::is_symlink(watched() / "secret.ofx"));
  EXPECT_TRUE(fs::exists(outside.path() / "secret.ofx"));
}

// The stamps are how a scan knows what it has already filed. If they can't be read, going on as if
// there were none could file everything again, so the scan stops and leaves the damaged text as it
// is.
TEST_F(FoldersTest, DamagedMemoryStopsTheScan) {
  ASSERT_EQ(added(watched().string()), "1");
  set("watched_docs_stamps", "not json");
  write_file(watched() / "jan.ofx", std::string(kOfx));
  EXPECT_TRUE(scan().filed.empty());
  EXPECT_EQ(setting("watched_docs_stamps"), "not json");
  // The second record of files seen was never written, so the scan stopped before it noted
  // anything.
  EXPECT_EQ(setting("watched_docs_seen"), "(absent)");
}

TEST_F(FoldersTest, TheReceiptsFolderAddsEachReceiptOnce) {
  const auto receipts = dir / "Receipts";
  fs::create_directories(receipts);
  ASSERT_EQ(added(watched().string()), "1");
  // One folder can't serve for both: a file in it would be up for filing as a statement and as a
  // receipt.
  EXPECT_EQ(receipt_watch::watch_receipts(*app, watched().string()).error().text(),
            "That's your statements folder. Use a separate folder for receipts.");
  EXPECT_EQ(receipt_watch::watch_receipts(*app, "/no/such").error().text(),
            "That folder doesn't exist.");
  write_file(receipts / "a.txt", "CORNER DELI\nTotal 4.20");
  // The content is the same as that of a.txt, so only one of the two is added. The CSV and the
  // empty picture are not taken either, and skipped stays empty: passing over such files is not
  // reported.
  write_file(receipts / "b.txt", "CORNER DELI\nTotal 4.20");
  write_file(receipts / "c.csv", "not a receipt");
  write_file(receipts / "empty.jpg", "");
  // Choosing the folder also scans it at once, and the result is that first scan.
  const auto first = receipt_watch::watch_receipts(*app, receipts.string());
  ASSERT_TRUE(first) << first.error().text();
  EXPECT_EQ(fin_core::json::write(receipt_watch::to_json(*first)),
            R"({"added":1,"matched":0,"skipped":[],"more":false})");
  EXPECT_EQ(vault::list(*app, "")->front().kind, "Receipt");
  ASSERT_TRUE(receipt_watch::stop_watching_receipts(*app));
  // With no folder chosen the scan succeeds but holds no result, which is different from the
  // failure further down.
  EXPECT_FALSE(*receipt_watch::scan_receipts(*app));
  // What has been added is remembered after the watching stops, so choosing the same folder again
  // adds nothing.
  EXPECT_EQ(receipt_watch::watch_receipts(*app, receipts.string())->added, 0u);
  EXPECT_EQ((*receipt_watch::receipt_folder(*app))->last_scan, "2026-03-15");
  // Remembered receipts that do not read are not written over, and nothing is added again.
  set("receipt_folder_seen", "{");
  // This time the call itself fails. Taking the damaged memory for an empty one would add the
  // receipts a second time.
  EXPECT_FALSE(receipt_watch::scan_receipts(*app));
  EXPECT_EQ(setting("receipt_folder_seen"), "{");
  EXPECT_EQ(vault::list(*app, "")->size(), 1u);
}

// The receipts folder is resolved as it is chosen and afterwards opened with no link followed.
// Each file it passes over is named: a file too large with " (over 25 MB)", one the vault
// refuses by its name alone, and a link or the store under another name with why Marlow leaves
// it alone.
TEST_F(FoldersTest, TheReceiptsFolderIsResolvedOnceAndNamesWhatItPassesOver) {
  const fs::path real = dir / "Receipts real";
  fs::create_directories(real);
  fs::create_directory_symlink(real, dir / "Receipts");
  write_file(real / "a.txt", "CORNER DELI\nTotal 4.20");
  write_file(real / "big.pdf", "%PDF-1.4");
  // 30 MiB is over the limit of 25 MB, and growing the file this way spares the test from writing
  // it all.
  fs::resize_file(real / "big.pdf", 30u << 20);
  write_file(real / "refused.txt", "CORNER DELI\nTotal 5.10");
  // The trigger makes the database refuse this one name, a way to have a single document fail in
  // the vault while those around it go through.
  ASSERT_EQ(sql("CREATE TRIGGER refuse BEFORE INSERT ON document WHEN NEW.name = 'refused.txt' "
                "BEGIN SELECT RAISE(ABORT, 'refused'); END;"),
            "");
  testing::TempDir outside;
  write_file(outside.path() / "secret.txt", "CORNER DELI\nTotal 9.99");
  fs::create_symlink(outside.path() / "secret.txt", real / "secret.txt");
  fs::create_hard_link(dir / "marlow.db", real / "scan.jpg");
  const auto first = receipt_watch::watch_receipts(*app, (dir / "Receipts").string() + "/");
  ASSERT_TRUE(first) << first.error().text();
  EXPECT_EQ(first->added, 1u);
  // Only a.txt is added, and the rest are named in name order. The refused document doesn't end
  // the scan: the two files after it are still reached.
  EXPECT_EQ(first->skipped, (std::vector<std::string>{
                                "big.pdf (over 25 MB)", "refused.txt",
                                "scan.jpg (" + std::string(fin_core::file_io::kStoreFile) + ")",
                                "secret.txt (" + std::string(inbox::kLinkFile) + ")"}));
  // The folder was chosen through a link with a trailing slash, and the one stored is the folder
  // it led to.
  EXPECT_EQ((*receipt_watch::receipt_folder(*app))->path, real.string());
  EXPECT_TRUE(fin_core::testing::locked_by_this_process(dir / "marlow.db"));

  // Swapped for a link since: left alone with its sentence.
  fs::remove(real / "scan.jpg");
  // A link now stands at the stored path itself. The whole scan fails, where a link among the
  // files would only be skipped.
  fs::rename(real, dir / "Receipts before");
  fs::create_directory_symlink(outside.path(), real);
  const auto linked = receipt_watch::scan_receipts(*app);
  ASSERT_FALSE(linked);
  EXPECT_EQ(linked.error().text(), receipt_watch::kReceiptsLink);
  EXPECT_EQ(vault::list(*app, "")->size(), 1u);
}

// The one stream belongs to the first person, has an id and pays 100 cents a year, so the paystub
// test can see the amount replaced while the id stays. Both yearly benefits start at 0 for the
// test of the Social Security statement.
constexpr std::string_view kCouple =
    R"({"people":[{"id":"ann","name":"Ann","birthDate":"1980-01-02","retireAge":65,"ssAnnualCents":0},)"
    R"({"id":"bob","name":"Bob","birthDate":"1981-01-02","retireAge":65,"ssAnnualCents":0}],)"
    R"("streams":[{"id":"s1","label":"Acme Widgets salary","person":0,"annualCents":100}],"filing":"married_joint",)"
    R"("state":"TX","spendingCents":1,"cashCents":2,"taxableCents":3,"traditionalCents":4,"rothCents":5})";

// The figures add up: 3,000.00 gross less 300.00 and 100.00 in tax leaves 2,600.00. Only the
// employer and the period vary, so the yearly amounts below follow from the period alone.
std::string stub(std::string_view employer, std::string_view start, std::string_view end) {
  return fmt::format(
      "Employer: {}\nPay period start {}\nPeriod ending {}\nGross Pay 3,000.00\nFederal income tax "
      "300.00\n"
      "State tax 100.00\nNet Pay 2,600.00",
      employer, start, end);
}

TEST(PayFrequency, ByThePeriodsDays) {
  // Both ends of the period count. The 1st to the 15th is half a month, and so are the 13 days
  // from 16 to 28 February, while 14 days from the 2nd to the 15th are two weeks. One day too
  // many, as in 1 January to 1 February, fits nothing, and neither do three days or an end before
  // the start: the label is then empty and the periods are 0.
  const std::tuple<std::string, std::string, std::string, std::int64_t> cases[] = {
      {"2026-03-01", "2026-03-15", "semimonthly", 24},
      {"2026-02-16", "2026-02-28", "semimonthly", 24},
      {"2026-03-02", "2026-03-15", "biweekly", 26},
      {"2026-03-01", "2026-03-31", "monthly", 12},
      {"2026-01-01", "2026-02-01", "", 0},
      {"2026-03-01", "2026-03-07", "weekly", 52},
      {"2026-03-01", "2026-03-03", "", 0},
      {"2026-03-10", "2026-03-01", "", 0},
  };
  for (const auto& [start, end, label, periods] : cases) {
    fin_ingest::paystub::Paystub s;
    s.period_start = testing::day(start);
    s.period_end = testing::day(end);
    EXPECT_EQ(paystub::frequency(s), std::make_pair(label, periods)) << start << " " << end;
  }
  // A stub without dates gives the same empty answer as a period that fits nothing.
  EXPECT_EQ(paystub::frequency({}), std::make_pair(std::string(), std::int64_t{0}));
}

class PlanDocumentsTest : public testing::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    set(hh::kSetting, kCouple);
  }
};

TEST_F(PlanDocumentsTest, APaystubBecomesTheSalaryStreamAndItsWithholding) {
  const auto summary =
      paystub::read_paystub(*app, stub("Acme Widgets", "2026-03-01", "2026-03-15"));
  ASSERT_TRUE(summary) << summary.error().text();
  // The 15 days make 24 pay periods a year, and 24 times 3,000.00 is 72,000.00, held in cents.
  EXPECT_EQ(summary->annual_gross_cents, 7'200'000);
  // Federal and state tax together are 400.00 of 3,000.00, or 13.33 percent, held as 1333
  // hundredths of a percent.
  EXPECT_EQ(summary->income_tax_rate_bp, 1333);
  EXPECT_EQ(
      paystub::apply_paystub(*app, stub("Acme", "2026-03-01", "2026-03-03"), 0).error().text(),
      "The pay period isn't on this stub, so I can't tell how often you're paid.");
  EXPECT_EQ(
      paystub::apply_paystub(*app, stub("Acme", "2026-03-01", "2026-03-15"), 2).error().text(),
      "Choose one of the people in your household.");
  // The same employer's stream is replaced and keeps its id; another employer adds one.
  const auto row =
      paystub::apply_paystub(*app, stub("Acme Widgets", "2026-03-01", "2026-03-15"), 0);
  ASSERT_TRUE(row) << row.error().text();
  EXPECT_EQ(row->id, "");
  EXPECT_EQ(row->label, "Acme Widgets salary");
  ASSERT_TRUE(paystub::apply_paystub(*app, stub("Other Co", "2026-03-02", "2026-03-15"), 0));
  auto home = *hh::stored(*app);
  ASSERT_EQ(home.streams.size(), 2u);
  EXPECT_EQ(home.streams[0].id, "s1");
  EXPECT_EQ(home.streams[0].annualCents, 7'200'000);
  // The second stub covers 14 days, so its yearly amount is 26 times 3,000.00, or 78,000.00.
  EXPECT_EQ(home.streams[1].annualCents, 7'800'000);
  const auto withheld = *withholding::load(*app);
  // Each employer has one row of withholding. The two refused stubs left none behind, though both
  // named an employer.
  ASSERT_EQ(withheld.size(), 2u);
}

TEST_F(PlanDocumentsTest, AStatementSetsTheYearlyBenefit) {
  const std::string text = "Your Social Security Statement\nfull retirement age 67 $2,345\n";
  // The choice is matched by case: "FRA" is refused here, while "fra" is accepted below.
  EXPECT_EQ(ssa::apply_ssa_statement(*app, text, 1, "FRA").error().text(),
            "Choose age 62, full retirement age or age 70.");
  // Age 70 is a valid choice, but the statement gives only the amount for full retirement age, and
  // no other amount is put in its place.
  EXPECT_EQ(ssa::apply_ssa_statement(*app, text, 1, "70").error().text(),
            "This statement has no amount for age 70.");
  EXPECT_EQ(ssa::apply_ssa_statement(*app, text, 2, "fra").error().text(),
            "Choose one of the people in your household.");
  // The statement gives a monthly amount, and a yearly one is stored: 12 times $2,345 is $28,140,
  // in cents.
  EXPECT_EQ(*ssa::apply_ssa_statement(*app, text, 1, "fra"), 2'814'000);
  EXPECT_EQ(hh::stored(*app)->people[1].ssAnnualCents, 2'814'000);
}

}  // namespace
}  // namespace fin_app

// Folder import: which files are taken, OFX accounts, files seen before, per-file failures.
#include "fin_app/import/folder_import.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fmt/format.h>

#include <filesystem>

#include "../../fin-ingest/tests/pdf_file.hpp"
#include "app_fixture.hpp"
#include "fin_app/books/accounts.hpp"
#include "fin_core/file_io.hpp"
#include "fin_core/testing/process_locks.hpp"
#include "fin_ingest/testing/pdf_objects.hpp"

namespace fin_app {
namespace {

namespace fs = std::filesystem;
using testing::AppTest;
using testing::write_file;

// Account tags go in as inner, and the same single fee of 5.00 on 2026-01-10 follows each time.
// Most tags are left unclosed, as OFX in its SGML form allows, so a value has to end at the line
// break or the next tag.
std::string ofx(std::string_view inner) {
  return "OFXHEADER:100\n<OFX>\n" + std::string(inner) +
         "\n<STMTTRN><DTPOSTED>20260110<TRNAMT>-5.00<NAME>ZZQ FEE\n</OFX>\n";
}

TEST(OfxAccount, NameAndKindFromTheTags) {
  // The name is the bank, or "Bank" when ORG is missing or blank, then the last four characters of
  // the account number, or the whole number if it is shorter. The kind falls back to checking, and
  // a credit card section wins over an ACCTTYPE of SAVINGS. The CSV row holding "<ofx>" shows that
  // the tag anywhere in the bytes, in any case, is enough to be taken for OFX.
  const std::pair<std::string, std::string> cases[] = {
      {ofx("<ORG>Acme\n<ACCTID>000123456789\n<ACCTTYPE>SAVINGS"), "Acme 6789 savings"},
      {ofx("<ACCTID>000123456789\n<ACCTTYPE>savings"), "Bank 6789 savings"},
      {ofx("<ORG>Acme\n<ACCTTYPE>CHECKING"), "Acme checking"},
      {ofx("<ORG>  \n<ACCTID>12"), "Bank 12 checking"},
      {ofx("<CCSTMTRS><ORG>Card Co\n<ACCTID>4111222233334444\n<ACCTTYPE>SAVINGS"),
       "Card Co 4444 credit"},
      {ofx("<creditcardmsgsrsv1><org>Card Co</org>"), "Card Co credit"},
      {ofx("<INVSTMTMSGSRSV1><ORG>Broker\n<ACCTID>X99"), "Broker X99 checking"},
      {"Date,Description,Amount\n2026-01-05,<ofx>,1.00\n", "Bank checking"},
      {"Date,Description,Amount\n2026-01-05,x,1.00\n", "not OFX"},
  };
  for (const auto& [bytes, want] : cases) {
    SCOPED_TRACE(bytes);
    const auto a = folder::ofx_account(bytes);
    EXPECT_EQ(a ? a->name + " " + a->kind : "not OFX", want);
  }
  // Tag names match in any case but only as a whole, so ORGX is not ORG. A value ends at the
  // closing tag or at the line's end, and an empty one counts as missing: the next line is not
  // read in its place.
  EXPECT_EQ(folder::tag_value("<org>Acme Bank</org>", "ORG"), "Acme Bank");
  EXPECT_EQ(folder::tag_value("<ORG>\r\nAcme", "ORG"), std::nullopt);
  EXPECT_EQ(folder::tag_value("<ORGX>Acme", "ORG"), std::nullopt);
}

class FolderImport : public AppTest {
 protected:
  // The statements lie in a folder of their own, since dir itself holds the store.
  fs::path folder_path() { return dir / "statements"; }
  void file(std::string_view name, const std::string& content) {
    fs::create_directories(folder_path());
    write_file(folder_path() / name, content);
  }
  // Joined in the report's order, with an account named once for each file that went into it, so
  // one comparison checks both the order and the number of imports.
  std::string names(const std::vector<ImportReport>& reports) {
    std::string out;
    for (const auto& r : reports) out += (out.empty() ? "" : ", ") + r.account;
    return out;
  }
};

TEST_F(FolderImport, TakesEachStatementFileOnce) {
  const std::string csv = "Date,Description,Amount\n2026-01-05,ZZQ SHOP,-4.50\n";
  file("b.CSV", csv);
  file("c-copy.csv", csv);  // the same content under another name
  file("a.pdf", fin_ingest::testing::pdf_with_lines(
                    {"First Bank statement 2026", "01/15 ZZQ SHOP 4.50-", "01/16 ZZQ PAY 5.00"}));
  file("d.qfx", ofx("<ORG>Acme\n<ACCTID>000123456789\n<ACCTTYPE>SAVINGS"));
  file("notes.txt", "not a statement");
  fs::create_directories(folder_path() / "sub.csv");
  fs::create_symlink(folder_path() / "b.CSV", folder_path() / "link.csv");
  file("e.csv", "");
  // Growing the empty file sets its size one byte over the limit without the test writing that
  // much data.
  fs::resize_file(folder_path() / "e.csv", folder::kMaxFileBytes + 1);

  const auto r = fin_app::folder::import_folder(*app, folder_path(), " Everyday ", "checking");
  ASSERT_TRUE(r) << r.error().text();
  // The five are a.pdf, b.CSV, c-copy.csv, d.qfx and e.csv: the ending counts in any case. The
  // text file, the directory named sub.csv and the symbolic link are not statement files, so they
  // are neither counted nor reported as failures.
  EXPECT_EQ(r->found, 5u);
  EXPECT_EQ(r->already_imported, 1u);
  // Files are taken in name order, so a.pdf and b.CSV go to "Everyday", with the spaces around the
  // name trimmed, and d.qfx to the account it names itself. The copy adds nothing, as b.CSV came
  // before it with the same content.
  EXPECT_EQ(names(r->imported), "Everyday, Everyday, Acme 6789");
  ASSERT_EQ(r->failed.size(), 1u);
  EXPECT_EQ(r->failed[0],
            (folder::FolderFailure{"e.csv", "This file is too large to be a statement."}));
  const auto accounts = fin_app::accounts::list(*app);
  ASSERT_EQ(accounts->size(), 2u);
  EXPECT_EQ(accounts->back().kind, "savings");

  // On a second run the four readable files count as already imported, c-copy.csv among them. The
  // one that failed is not remembered, so it is tried and reported again.
  const auto again = fin_app::folder::import_folder(*app, folder_path(), "Everyday", "checking");
  ASSERT_TRUE(again);
  EXPECT_EQ(fin_core::json::write(folder::to_json(*again)),
            R"({"found":5,"alreadyImported":4,"imported":[],)"
            R"("failed":[{"name":"e.csv","error":"This file is too large to be a statement."}]})");
}

TEST_F(FolderImport, FilesWithoutAnAccountFailAloneAndTheRunIsCapped) {
  file("z.ofx", ofx("<ORG>Acme\n<ACCTID>1234"));
  // Padding the number to three digits makes name order the same as number order, so the cap is
  // known to fall after f199. Each file holds its own number, so none is passed over as a copy of
  // another.
  for (int i = 0; i < 250; ++i)
    file(fmt::format("f{:03}.csv", i), "Date,Amount\n" + std::to_string(i));
  const auto r = fin_app::folder::import_folder(*app, folder_path(), "  ", "checking");
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(r->found, 200u);  // f000 ... f199; z.ofx comes after them
  // An account name of spaces alone counts as none, so each CSV file taken fails, and no failure
  // stops the run.
  ASSERT_EQ(r->failed.size(), 200u);
  EXPECT_EQ(r->failed.front().name, "f000.csv");
  EXPECT_EQ(r->failed.back().name, "f199.csv");
  EXPECT_EQ(r->failed.front().error,
            "Choose an account for CSV files; they don't say which account they are from.");

  // The folder is emptied so that the cap can't hide z.ofx this time. It imports without an
  // account being given, while the CSV beside it fails.
  fs::remove_all(folder_path());
  file("z.ofx", ofx("<ORG>Acme\n<ACCTID>1234"));
  file("y.csv", "Date,Amount\n2026-01-02,1.00\n");
  const auto mixed = fin_app::folder::import_folder(*app, folder_path(), "", "checking");
  ASSERT_TRUE(mixed);
  EXPECT_EQ(names(mixed->imported), "Acme 1234");
  ASSERT_EQ(mixed->failed.size(), 1u);
  EXPECT_EQ(mixed->failed[0].name, "y.csv");
}

// An OFX or QFX file names its own account exactly; no account of the books is taken for it by
// its number, its lines or a part of its name.
TEST_F(FolderImport, AnOfxFileGoesToTheAccountItNamesAndNoOther) {
  // This account is as close as it can be without being the one named: the same last four digits,
  // the same kind and, with the line below, the very transaction the file holds.
  const auto joint = account("Joint 6789", "savings");
  line(joint, "2026-01-10", -500, "ZZQ FEE");
  file("a.qfx", ofx("<ORG>Acme\n<ACCTID>000123456789\n<ACCTTYPE>SAVINGS"));
  const auto r = fin_app::folder::import_folder(*app, folder_path(), "Everyday", "checking");
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(names(r->imported), "Acme 6789");
  ASSERT_EQ(r->imported.size(), 1u);
  // One line added shows that the fee already in "Joint 6789" does not make the file's own fee a
  // duplicate.
  EXPECT_EQ(r->imported[0].added, 1u);
  const auto accounts = fin_app::accounts::list(*app);
  // Two accounts, the old one and the new one, also mean that "Everyday" was not made: the account
  // given for the folder plays no part for an OFX file.
  ASSERT_EQ(accounts->size(), 2u);
  EXPECT_EQ(accounts->back().name, "Acme 6789");
  EXPECT_EQ(accounts->back().kind, "savings");
}

// With no account named, every file but an OFX one asks for an account: a PDF statement too,
// and no account is made from what it says.
TEST_F(FolderImport, WithoutAnAccountCsvAndPdfFilesFail) {
  using fin_ingest::testing::text_pdf;
  using fin_ingest::testing::TextPage;
  // The statement gives its bank, account name and number, which would be enough to make up an
  // account from; the folder import has to ask all the same.
  file(
      "a-nov.pdf",
      text_pdf({TextPage{{"First Harbor Bank", "Account: Joint Checking XXXXXX4321",
                          "Statement period 11/01/2026 to 11/30/2026", "Beginning balance 2,000.00",
                          "11/03 GEICO AUTO PAY 142.10- 1,857.90", "Ending balance 1,857.90"}}}));
  file("b.csv", "Date,Description,Amount\n2026-11-02,ZZQ SHOP,-4.50\n");
  const auto r = fin_app::folder::import_folder(*app, folder_path(), " ", "checking");
  ASSERT_TRUE(r) << r.error().text();
  const std::string ask =
      "Choose an account for CSV files; they don't say which account they are from.";
  EXPECT_EQ(r->failed, (std::vector<folder::FolderFailure>{{"a-nov.pdf", ask}, {"b.csv", ask}}));
  EXPECT_TRUE(r->imported.empty());
  EXPECT_TRUE(fin_app::accounts::list(*app)->empty());
}

// A hard link to the store among the statements (a folder copied with links) is refused without
// being opened: closing a descriptor of ours on it would drop the process's locks on the store.
TEST_F(FolderImport, AFileThatIsTheStoreItselfIsRefusedUnopened) {
  fs::create_directories(folder_path());
  // Checked before the import as well, because finding the locks held afterwards proves nothing
  // unless they were held to begin with.
  ASSERT_TRUE(fin_core::testing::locked_by_this_process(dir / "marlow.db"));
  // A hard link is a regular file in its own right, with a fitting name, so neither the ending nor
  // a check for symbolic links keeps it out. Only comparing it with the store's own file does.
  fs::create_hard_link(dir / "marlow.db", folder_path() / "x.csv");
  file("y.csv", "Date,Description,Amount\n2026-11-02,ZZQ SHOP,-4.50\n");
  const auto r = fin_app::folder::import_folder(*app, folder_path(), "Everyday", "checking");
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(
      r->failed,
      (std::vector<folder::FolderFailure>{{"x.csv", std::string(fin_core::file_io::kStoreFile)}}));
  EXPECT_EQ(names(r->imported), "Everyday");
  EXPECT_TRUE(fin_core::testing::locked_by_this_process(dir / "marlow.db"));
}

// A file listed with the folder may be swapped for something else before it is read; each is
// refused for what it is.
TEST_F(FolderImport, AFileSwappedAfterTheFolderIsListedIsRefusedForWhatItIs) {
  // Each file gets a different second line, so none can drop out as a copy of another and hide
  // what happened to it.
  const std::string csv = "Date,Description,Amount\n2026-11-02,ZZQ SHOP,-4.50\n";
  file("a.csv", csv);
  file("b.csv", csv + "2026-11-03,ZZQ BAKERY,-3.00\n");
  file("c.csv", csv + "2026-11-04,ZZQ FUEL,-30.00\n");
  file("d.csv", csv + "2026-11-05,ZZQ CAFE,-2.00\n");
  file("e.csv", csv + "2026-11-06,ZZQ DELI,-6.00\n");
  // Listing comes first and reading later, each called by hand, so that the swaps below fall
  // between the two steps.
  const auto listed = folder::statement_files(folder_path());
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 5u);
  fs::remove(folder_path() / "e.csv");
  fs::remove(folder_path() / "a.csv");
  // Opening a FIFO for reading normally waits until someone writes to it, so a reader that did not
  // guard against that would hang here and not fail.
  ASSERT_EQ(::mkfifo((folder_path() / "a.csv").c_str(), 0600), 0);
  fs::remove(folder_path() / "b.csv");
  fs::create_directory(folder_path() / "b.csv");
  fs::remove(folder_path() / "c.csv");
  // The link leads to d.csv, a good statement in the same folder, and is refused even so: what
  // counts is the thing under the listed name, not where it leads.
  fs::create_symlink(folder_path() / "d.csv", folder_path() / "c.csv");
  const std::string not_a_file = "This isn't a regular file, so it can't be read as a statement.";
  folder::FolderReport report;
  for (const auto& path : *listed)
    folder::import_read_file(*app, report, folder::read_file(path), "Everyday", "checking");
  std::vector<std::string> failed;
  for (const auto& f : report.failed) failed.push_back(f.name + ": " + f.error);
  // Failures keep the order of the list. Only d.csv was left alone, and it still imports after
  // three refusals and before the fourth.
  EXPECT_EQ(failed, (std::vector<std::string>{"a.csv: " + not_a_file, "b.csv: " + not_a_file,
                                              "c.csv: " + not_a_file,
                                              "e.csv: This file is no longer in the folder."}));
  EXPECT_EQ(names(report.imported), "Everyday");
}

// The store is known by the file it has open, not by its path: with the data folder renamed
// while the books are open, a link to the store, or to its log, is refused all the same.
TEST_F(FolderImport, AFileThatIsTheStoreIsRefusedWithItsFolderRenamed) {
  // The fixture's own app is let go first, since this test needs a store in a folder that can be
  // renamed while it is open.
  app.reset();
  fs::create_directories(dir / "data");
  auto db = fin_db::Db::open_encrypted(dir / "data/marlow.db", testing::kKey);
  ASSERT_TRUE(db) << db.error().text();
  app.emplace(std::move(*db), clock);
  fs::rename(dir / "data", dir / "moved");
  const auto store = dir / "moved/marlow.db";
  // The books still take a write after the rename, because SQLite works on the files it has open
  // and not on the old path.
  ASSERT_TRUE(fin_app::accounts::add_manual_account(*app, "Cash", "Cash", 100));
  ASSERT_TRUE(fin_core::testing::locked_by_this_process(store));
  fs::create_directories(folder_path());
  fs::create_hard_link(store, folder_path() / "x.csv");
  // The log is a file apart from the store, so comparing with the store alone would let this link
  // through.
  fs::create_hard_link(store.native() + "-wal", folder_path() / "y.csv");
  const auto r = fin_app::folder::import_folder(*app, folder_path(), "Everyday", "checking");
  ASSERT_TRUE(r) << r.error().text();
  const std::string refused(fin_core::file_io::kStoreFile);
  EXPECT_EQ(r->failed,
            (std::vector<folder::FolderFailure>{{"x.csv", refused}, {"y.csv", refused}}));
  EXPECT_TRUE(fin_core::testing::locked_by_this_process(store));
}

TEST_F(FolderImport, AFolderThatCannotBeOpened) {
  const auto r = fin_app::folder::import_folder(*app, dir / "missing", "Everyday", "checking");
  // With no folder to list there is no report at all: the whole call fails, and the system's own
  // reason is put at the end of the message.
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "Could not open that folder: No such file or directory");
}

}  // namespace
}  // namespace fin_app

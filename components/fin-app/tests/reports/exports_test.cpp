// The transaction export read from the books: sides, split parts, closed accounts, the day
// texts, and the files in the folder.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <array>
#include <tuple>

#include "app_fixture.hpp"
#include "fin_app/business/business.hpp"
#include "fin_app/reports/exports.hpp"
#include "fin_core/money.hpp"
#include "fin_db/sides.hpp"
#include "fin_db/splits.hpp"

namespace fin_app::testing {
namespace {

using fin_core::money::Money;
using fin_db::ledger::SidedSplit;
using fin_db::sides::Side;

// Runs the CSV and workbook exports over one small set of books and compares whole texts, file
// names, permissions and contents. The helper csv() first reads the side text into a filter, then
// exports January, and marks a failure of either step with "! " so that one table can hold results
// and refusals. The business_enabled setting decides the shape of the output: when on, rows carry
// a side and can be filtered by it; when off, the sides stored by SetUp stay in the books but are
// ignored.
class ExportsTest : public AppTest {
 protected:
  // A personal checking account and a business card; one split line whose parts sit on both
  // sides, one split line all personal, a line moved to the business side on its own, a line of
  // an account closed since, and one outside January.
  void SetUp() override {
    // An override replaces the base version, so the fixture's own set-up runs only because it is
    // called here.
    AppTest::SetUp();
    const auto checking = account("Checking");
    const auto card = account("Business card");
    const auto old = account("Old savings");
    // Lines on the card take this side from their account, as the Fee line does.
    ASSERT_TRUE(
        fin_db::sides::set_account_side(db(), fin_db::ledger::AccountId{card}, Side::Business));
    line(checking, "2026-01-20", -5000, "Grocer, Main St", "Groceries");
    // The payee starts with an equals sign, which a spreadsheet would run as a formula; the
    // expected texts show it with an apostrophe in front and its quotes doubled.
    mixed_ = line(checking, "2026-01-05", -9000, "=HYPERLINK(\"x\")", "Shopping");
    // The parts add up to the line, -6,000 and -3,000 for -9,000. The part without a side of its
    // own comes out as Personal, like its account.
    const std::array<SidedSplit, 2> two{SidedSplit{"Office", Money(-6000), Side::Business},
                                        SidedSplit{"Home", Money(-3000), std::nullopt}};
    ASSERT_TRUE(fin_db::splits::set_sided_splits(db(), mixed_, two));
    const auto same = line(checking, "2026-01-05", -400, "Cafe");
    // One part names its side and the other leaves it open, yet both come to Personal, so this
    // line does not count as mixed.
    const std::array<SidedSplit, 2> personal{SidedSplit{"Coffee", Money(-300), std::nullopt},
                                             SidedSplit{"Snacks", Money(-100), Side::Personal}};
    ASSERT_TRUE(fin_db::splits::set_sided_splits(db(), same, personal));
    const auto moved = line(checking, "2026-01-10", -1999, "Printer ink");
    // The line's own side wins over that of its personal account.
    ASSERT_TRUE(fin_db::sides::set_txn_side(db(), moved, Side::Business));
    // The last day of the range is included, and five cents checks the padding to -0.05.
    line(card, "2026-01-31", -5, "Fee");
    line(old, "2026-01-15", 120000, "Interest");
    // The line stays in the export after its account is closed, but its account column is empty.
    ASSERT_EQ(sql("UPDATE account SET closed=1 WHERE name='Old savings'"), "");
    line(checking, "2026-02-01", -100, "February");
  }

  // The side text is read as the command edge reads it.
  std::string csv(std::optional<std::string_view> side_text) {
    auto side = business::side_filter(side_text);
    if (!side) return "! " + side.error().text();
    auto text = exports::side_transactions_csv(*app, day("2026-01-01"), day("2026-01-31"), *side);
    return text ? *text : "! " + text.error().text();
  }

  std::int64_t mixed_ = 0;
};

TEST_F(ExportsTest, TheBooksGiveOneRowPerLineOrPerPartBySide) {
  set("business_enabled", "1");
  // Without a filter, only a line whose parts fall on different sides is broken up: the -90.00
  // becomes -60.00 and -30.00, while Cafe stays one row of -4.00. With a filter, each part on that
  // side gets a row, so Cafe becomes -3.00 and -1.00. The side text may have outer blanks and
  // capitals, but an unknown word is refused before anything is exported.
  const std::tuple<std::optional<std::string_view>, std::string> cases[] = {
      {std::nullopt,
       "Date,Account,Payee,Memo,Amount,Category,Side\r\n"
       "2026-01-05,Checking,\"'=HYPERLINK(\"\"x\"\")\",,-60.00,Office,Business\r\n"
       "2026-01-05,Checking,\"'=HYPERLINK(\"\"x\"\")\",,-30.00,Home,Personal\r\n"
       "2026-01-05,Checking,Cafe,,-4.00,,Personal\r\n"
       "2026-01-10,Checking,Printer ink,,-19.99,,Business\r\n"
       "2026-01-15,,Interest,,1200.00,,Personal\r\n"
       "2026-01-20,Checking,\"Grocer, Main St\",,-50.00,Groceries,Personal\r\n"
       "2026-01-31,Business card,Fee,,-0.05,,Business\r\n"},
      {" Personal ",
       "Date,Account,Payee,Memo,Amount,Category,Side\r\n"
       "2026-01-05,Checking,\"'=HYPERLINK(\"\"x\"\")\",,-30.00,Home,Personal\r\n"
       "2026-01-05,Checking,Cafe,,-3.00,Coffee,Personal\r\n"
       "2026-01-05,Checking,Cafe,,-1.00,Snacks,Personal\r\n"
       "2026-01-15,,Interest,,1200.00,,Personal\r\n"
       "2026-01-20,Checking,\"Grocer, Main St\",,-50.00,Groceries,Personal\r\n"},
      {"business",
       "Date,Account,Payee,Memo,Amount,Category,Side\r\n"
       "2026-01-05,Checking,\"'=HYPERLINK(\"\"x\"\")\",,-60.00,Office,Business\r\n"
       "2026-01-10,Checking,Printer ink,,-19.99,,Business\r\n"
       "2026-01-31,Business card,Fee,,-0.05,,Business\r\n"},
      {"desk", "! Unknown side \"desk\"."},
  };
  for (const auto& [side, want] : cases) {
    SCOPED_TRACE(side.value_or("(none)"));
    EXPECT_EQ(csv(side), want);
  }
}

TEST_F(ExportsTest, WhileTheBusinessSideIsOffTheSideIsNotLookedAt) {
  // There is no Side column, and the mixed line stays whole at -90.00 under its own category,
  // Shopping, in place of its parts.
  const std::string whole =
      "Date,Account,Payee,Memo,Amount,Category\r\n"
      "2026-01-05,Checking,\"'=HYPERLINK(\"\"x\"\")\",,-90.00,Shopping\r\n"
      "2026-01-05,Checking,Cafe,,-4.00,\r\n"
      "2026-01-10,Checking,Printer ink,,-19.99,\r\n"
      "2026-01-15,,Interest,,1200.00,\r\n"
      "2026-01-20,Checking,\"Grocer, Main St\",,-50.00,Groceries\r\n"
      "2026-01-31,Business card,Fee,,-0.05,\r\n";
  // Asking for the business side must give the same text as asking for none.
  for (const auto side :
       {std::optional<std::string_view>(), std::optional<std::string_view>("business")}) {
    EXPECT_EQ(csv(side), whole);
  }
  const auto rows =
      exports::export_rows(*app, day("2026-01-01"), day("2026-01-31"), Side::Business);
  ASSERT_TRUE(rows);
  EXPECT_FALSE(rows->business);
  // All six January lines are there even though Business was passed.
  EXPECT_EQ(rows->rows.size(), 6u);
}

TEST_F(ExportsTest, DaysAreReadWholeAndNameTheFileCleanly) {
  // The days are read as the command edge reads them.
  const auto exported = [&](std::string_view from_text, std::string_view to_text) {
    // Both texts are read into days before the export is called, so a refused date never reaches a
    // file name.
    auto from = parse_day(from_text);
    if (!from) return from.error().text();
    auto to = parse_day(to_text);
    if (!to) return to.error().text();
    return outcome(
        exports::export_side_transactions(*app, dir / "Exports", *from, *to, std::nullopt),
        [&](const std::filesystem::path& p) {
          // The file must lie directly in the folder given.
          EXPECT_EQ(p.parent_path(), dir / "Exports");
          return p.filename().string();
        });
  };
  // The rows share one folder, so their order matters. The second row means the same days as the
  // first once its blanks are dropped; its name is therefore taken, and it gets (2) instead of
  // overwriting the first file.
  const std::tuple<std::string_view, std::string_view, std::string> cases[] = {
      {"2026-01-01", "2026-01-31", "marlow-transactions-2026-01-01-to-2026-01-31.csv"},
      {" 2026-01-01\t", " 2026-01-31 ", "marlow-transactions-2026-01-01-to-2026-01-31 (2).csv"},
      {"2026-01-01/../../x", "2026-01-31", "not a date: 2026-01-01/../../x"},
      {"2026-01-01", " 31/01/2026 ", "not a date:  31/01/2026 "},
      {"2026-02-30", "2026-03-01", "not a date: 2026-02-30"},
  };
  for (const auto& [from, to, want] : cases) {
    SCOPED_TRACE(want);
    EXPECT_EQ(exported(from, to), want);
  }
  // A start after the end is an empty range: the header alone.
  EXPECT_EQ(
      *exports::side_transactions_csv(*app, day("2026-02-01"), day("2026-01-01"), std::nullopt),
      "Date,Account,Payee,Memo,Amount,Category\r\n");
  struct stat folder {};
  ASSERT_EQ(::stat((dir / "Exports").c_str(), &folder), 0);
  // The mask drops the file type bits that st_mode also holds. What remains must give access to
  // the owner alone, for the folder here and for each file below.
  EXPECT_EQ(folder.st_mode & 0777, 0700u);
  for (const auto& entry : std::filesystem::directory_iterator(dir / "Exports")) {
    struct stat file {};
    ASSERT_EQ(::stat(entry.path().c_str(), &file), 0);
    EXPECT_EQ(file.st_mode & 0777, 0600u) << entry.path();
  }
  // The file holds exactly the text that the in-memory export returns for the same days.
  EXPECT_EQ(
      read_file(dir / "Exports" / "marlow-transactions-2026-01-01-to-2026-01-31 (2).csv"),
      *exports::side_transactions_csv(*app, day("2026-01-01"), day("2026-01-31"), std::nullopt));
}

TEST_F(ExportsTest, TheWorkbookIsNamedForTheSideAskedFor) {
  set("business_enabled", "1");
  // Only a real filter puts a side in the name. The word all and no side at all mean the same, so
  // the third row meets the second row's file and is numbered.
  const std::tuple<std::optional<std::string_view>, std::string> cases[] = {
      {"business", "marlow-business-transactions-2026-01-01-to-2026-01-31.xlsx"},
      {" all ", "marlow-transactions-2026-01-01-to-2026-01-31.xlsx"},
      {std::nullopt, "marlow-transactions-2026-01-01-to-2026-01-31 (2).xlsx"},
  };
  for (const auto& [side_text, want] : cases) {
    const auto side = business::side_filter(side_text);  // as the command edge reads it
    ASSERT_TRUE(side);
    auto path = exports::export_side_transactions_xlsx(*app, dir / "Exports", day("2026-01-01"),
                                                       day("2026-01-31"), *side);
    ASSERT_TRUE(path) << path.error().text();
    EXPECT_EQ(path->filename(), want);
  }
  const auto bytes =
      read_file(dir / "Exports" / "marlow-business-transactions-2026-01-01-to-2026-01-31.xlsx");
  // The workbook is built a second time and must match byte for byte, so nothing that changes
  // between runs, such as the current time, may be written into it.
  EXPECT_EQ(bytes, *exports::side_transactions_xlsx(*app, day("2026-01-01"), day("2026-01-31"),
                                                    Side::Business));
  // A workbook is a zip archive, and those start with these two letters.
  EXPECT_EQ(bytes.substr(0, 2), "PK");
}

TEST_F(ExportsTest, AStoreFailureWritesNothing) {
  // Renaming the table makes the reading of split parts fail while the rest of the books stays
  // intact.
  ASSERT_EQ(sql("ALTER TABLE split RENAME TO split_kept"), "");
  set("business_enabled", "1");
  const auto path = exports::export_side_transactions(*app, dir / "Exports", day("2026-01-01"),
                                                      day("2026-01-31"), std::nullopt);
  ASSERT_FALSE(path);
  EXPECT_NE(path.error().text().find("no such table: split"), std::string::npos)
      << path.error().text();
  // Not even the folder may appear, so the books have to be read before anything is created on
  // disk.
  EXPECT_FALSE(std::filesystem::exists(dir / "Exports"));
}

}  // namespace
}  // namespace fin_app::testing

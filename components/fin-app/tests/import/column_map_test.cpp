// CSV column mapping: the guess, the preview, the pick's checks and the mapped import.
#include "fin_app/import/column_map.hpp"

#include <gtest/gtest.h>

#include "app_fixture.hpp"
#include "fin_app/books/accounts.hpp"
#include "fin_app/import/imported_files.hpp"
#include "fin_app/library/library.hpp"
#include "fin_core/money.hpp"

namespace fin_app {
namespace {

using csv_mapping::ColumnPick;
using testing::AppTest;

// Written as JSON, a pick compares as one string, so a failed check prints all five columns at
// once, with null for a column that was not picked.
std::string shown(const ColumnPick& p) {
  return fin_core::json::write(csv_mapping::to_json(p));
}

TEST(CsvGuess, FromTheHeaderWords) {
  // Columns count from 0, and a kind of column found nowhere stays null. "Income" shows that "In"
  // has to be a word of its own: it gives no credit column, while the bare header "In" does. With
  // "Amount", "Debit" and "Credit" all there, the plain amount column is taken and the split ones
  // are left null, so a pick never mixes the two ways of giving amounts.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"Date", "Description", "Amount"},
       R"({"date":0,"description":1,"amount":2,"debit":null,"credit":null})"},
      {{"Posted", "Payee", "Withdrawals", "Deposits"},
       R"({"date":0,"description":1,"amount":null,"debit":2,"credit":3})"},
      {{"Date", "Amount", "Debit", "Credit"},
       R"({"date":0,"description":null,"amount":1,"debit":null,"credit":null})"},
      {{"Date", "Money Out", "Money In"},
       R"({"date":0,"description":null,"amount":null,"debit":1,"credit":2})"},
      // Split amounts under the shortest headers.
      {{"Posted", "Narrative", "Out", "In", "Bal"},
       R"({"date":0,"description":1,"amount":null,"debit":2,"credit":3})"},
      {{"Date", "Income"},
       R"({"date":0,"description":null,"amount":null,"debit":null,"credit":null})"},
      {{"Transaction Date", "Name"},
       R"({"date":0,"description":1,"amount":null,"debit":null,"credit":null})"},
      {{"Date Posted", "Day"},
       R"({"date":0,"description":null,"amount":null,"debit":null,"credit":null})"},
      // The first header with a description word is the date column: no description, and the
      // search does not go on to "Payee".
      {{"Date of memo", "Payee", "Total"},
       R"({"date":0,"description":null,"amount":2,"debit":null,"credit":null})"},
      {{}, R"({"date":null,"description":null,"amount":null,"debit":null,"credit":null})"},
  };
  for (const auto& [headers, want] : cases) {
    SCOPED_TRACE(want);
    EXPECT_EQ(shown(csv_mapping::guess(headers)), want);
  }
}

// Money out and money in by their usual words, with or without "Amount", in any case and
// spacing, in either order; such a header is never taken for one signed amount.
TEST(CsvGuess, SplitAmountsByTheirUsualWords) {
  // Each file here has its date first and its description second, so only the amount columns
  // differ between cases. Swapping the order, as in "Credits", "Debits", must swap the indexes
  // too: debit 3, credit 2. Taking whichever comes first as the debit would turn the sign of all
  // the money in such a file.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"Date", "Description", "Amount Debit", "Amount Credit"}, "debit 2, credit 3"},
      {{"Date", "Description", "Debit Amount", "Credit Amount"}, "debit 2, credit 3"},
      {{"Date", "Description", "Credits", "Debits"}, "debit 3, credit 2"},
      {{"Date", "Payee", "Withdrawal Amount", "Deposit Amount"}, "debit 2, credit 3"},
      {{"Date", "Payee", "AMOUNT WITHDRAWALS", "amount deposits"}, "debit 2, credit 3"},
      {{"Date", "Details", "Paid in", "Paid out"}, "debit 3, credit 2"},
      {{"Date", "Details", "Amount Paid In", "Amount Paid Out"}, "debit 3, credit 2"},
      {{"Date", "Details", " Money  In ", "money-out"}, "debit 3, credit 2"},
      {{"Date", "Details", "Amt. Out", "Amt. In"}, "debit 2, credit 3"},
      {{"Date", "Details", "Paid in"}, "debit none, credit 2"},
      // One signed amount stays one: a plain amount column wins, and words beside "Amount" that
      // are not money out or in keep it an amount.
      {{"Date", "Description", "Amount", "Amount Credit"}, "amount 2"},
      {{"Date", "Description", "Amount in USD"}, "amount 2"},
  };
  for (const auto& [headers, want] : cases) {
    SCOPED_TRACE(want);
    const auto pick = csv_mapping::guess(headers);
    EXPECT_EQ(pick.date, 0u);
    EXPECT_EQ(pick.description, 1u);
    const auto at = [](const std::optional<std::size_t>& i) {
      return i ? std::to_string(*i) : std::string("none");
    };
    // A picked amount is shown alone; otherwise both split columns are shown, so a file with only
    // "Paid in" reads "debit none, credit 2".
    EXPECT_EQ(pick.amount ? "amount " + at(pick.amount)
                          : "debit " + at(pick.debit) + ", credit " + at(pick.credit),
              want);
  }
}

TEST(CsvPick, ReadFromThePage) {
  // Whichever step fails, parsing the text or reading the pick from it, its message comes back as
  // the string, so good and bad input are checked the same way.
  const auto read = [](std::string_view text) {
    const auto json = fin_core::json::parse(text);
    if (!json) return json.error();
    const auto pick = csv_mapping::read_pick(*json);
    return pick ? shown(*pick) : pick.error();
  };
  // Fields the page leaves out become null, and a field the pick doesn't know, such as "other", is
  // passed over without an error.
  EXPECT_EQ(read(R"({"date":0,"amount":2,"other":true})"),
            R"({"date":0,"description":null,"amount":2,"debit":null,"credit":null})");
  // An array is read by position, in the order date, description, amount, debit, credit, so the
  // null in third place leaves the amount unpicked.
  EXPECT_EQ(read("[0, 1, null, 3, 4]"),
            R"({"date":0,"description":1,"amount":null,"debit":3,"credit":4})");
  // A number below zero has the right type but names no column, so its message differs from the
  // one for text in the same field.
  EXPECT_EQ(read(R"({"date":-1})"), "invalid value for field `date`: expected a column number");
  EXPECT_EQ(read(R"({"date":"0"})"), "invalid type for field `date`: expected an integer");
  EXPECT_EQ(read("3"), "invalid type: expected struct ColumnPick");
}

class ColumnMap : public AppTest {};

TEST_F(ColumnMap, PreviewShowsFiveRowsAndAGuess) {
  std::string csv = "Booked;Counterparty;Sum\n";
  // The rows are split by semicolons because the amounts hold a decimal comma. The é is the single
  // byte E9, which is not valid UTF-8 in front of a semicolon, so the preview has to convert it.
  // The tenth date comes out as "2026-01-00", which does no harm: the preview stops after five
  // rows.
  for (int i = 1; i <= 10; ++i) csv += "2026-01-0" + std::to_string(i % 10) + ";Caf\xE9;1,00\n";
  const auto p = fin_app::csv_mapping::csv_preview(*app, csv);
  ASSERT_TRUE(p) << p.error().text();
  EXPECT_EQ(p->headers, (std::vector<std::string>{"Booked", "Counterparty", "Sum"}));
  ASSERT_EQ(p->rows.size(), 5u);
  EXPECT_EQ(p->rows[0],
            (std::vector<std::string>{"2026-01-01", "Caf\u00e9", "1,00"}));  // Windows-1252
  // Only "Sum" is a word the guess knows. The other two columns stay null for the person to pick,
  // and the preview still succeeds.
  EXPECT_EQ(shown(p->guess),
            R"({"date":null,"description":null,"amount":2,"debit":null,"credit":null})");
  EXPECT_EQ(fin_app::csv_mapping::csv_preview(*app, "just one line").error().text(),
            "This doesn't look like a CSV table with a header row.");
}

TEST_F(ColumnMap, PickChecksInOrder) {
  constexpr std::string_view kThree = "Booked,Counterparty,Sum\n2026-01-05,ZZQ SHOP,-4.50\n";
  // The file has three columns, so indexes 0 to 2 are valid. The second case is wrong in two ways,
  // with no date and with an amount in column 3, and gets the message about the file's columns:
  // that check comes before the one for a missing date. The last two cases use one column as both
  // date and amount.
  const std::pair<ColumnPick, std::string> cases[] = {
      {{0, 1, 3, std::nullopt, std::nullopt}, "Pick columns from this file."},
      {{std::nullopt, 1, 3, std::nullopt, std::nullopt}, "Pick columns from this file."},
      {{std::nullopt, 1, 2, std::nullopt, std::nullopt}, "Pick the column with the date."},
      {{0, 1, std::nullopt, std::nullopt, std::nullopt},
       "Pick the amount column, or the money out and money in columns."},
      {{0, 1, 0, std::nullopt, std::nullopt}, "Each column can only be used once."},
      {{2, 1, 2, std::nullopt, std::nullopt}, "Each column can only be used once."},
  };
  for (const auto& [pick, want] : cases) {
    SCOPED_TRACE(want);
    const auto r =
        fin_app::csv_mapping::import_file_mapped(*app, "x.csv", kThree, "Acme", "checking", pick);
    EXPECT_EQ(r ? "ok" : r.error().text(), want);
  }
  // The empty pick would fail as well, but the file is judged first, so the message is about the
  // table and not about a missing date.
  EXPECT_EQ(fin_app::csv_mapping::import_file_mapped(*app, "x.csv", "one line only", "Acme",
                                                     "checking", {})
                .error()
                .text(),
            "This doesn't look like a CSV table with a header row.");
  // No refusal above may leave an "Acme" account behind, so the checks have to come before the
  // account is made.
  EXPECT_TRUE(fin_app::accounts::list(*app)->empty());
}

// A pick that leaves the deposits' column out would bring them in as 0.00: refused with the
// column and the money it holds there, nothing written; rows with nothing in any figure column
// are no sign of that. With an amount column picked, only it gives amounts.
TEST_F(ColumnMap, APickThatTurnsFiguresIntoZeroIsRefused) {
  // Rows are counted with the header as row 1, so the deposit is on row 3. With "In" left out,
  // rows 3 and 4 lose 500.00 and 1.25, which gives the 501.25 in the message. "Bal" holds money on
  // those rows too, but it is "In" that is named.
  constexpr std::string_view kSavings =
      "Posted,Narrative,Out,In,Bal\n"
      "2026-01-05,TRANSFER OUT,200.00,,800.00\n"
      "2026-01-06,DEPOSIT,,500.00,1300.00\n"
      "2026-01-07,INTEREST,,1.25,1301.25\n"
      "2026-01-08,NOTE,,,\n";
  // Decimal commas and thousands points have to be read before the sum is told: "1.234,56" is
  // shown as $1,234.56.
  constexpr std::string_view kSplit =
      "Date;Description;Amount Debit;Amount Credit\n"
      "05.01.2026;SHOP;12,50;\n"
      "06.01.2026;WAGES;;1.234,56\n";
  const std::string kAdvice = "Pick the money in and money out columns.";
  const std::tuple<std::string_view, ColumnPick, std::string> cases[] = {
      {kSavings,
       {0, 1, std::nullopt, 2, std::nullopt},
       "2 rows would come in as $0.00 while \"In\" holds $501.25 on them (first on row 3). " +
           kAdvice},
      {kSavings,
       {0, 1, std::nullopt, std::nullopt, 3},
       "1 row would come in as $0.00 while \"Out\" holds $200.00 on it (first on row 2). " +
           kAdvice},
      {kSavings, {0, 1, std::nullopt, 2, 3}, "ok"},
      // The split layout taken for one amount, and an amount picked beside money in.
      {kSplit,
       {0, 1, 2, std::nullopt, std::nullopt},
       "1 row would come in as $0.00 while \"Amount Credit\" holds $1,234.56 on it (first on "
       "row 3). Pick the money in and money out columns, and no amount column."},
      {kSplit,
       {0, 1, 2, std::nullopt, 3},
       "1 row would come in as $0.00 while \"Amount Credit\" holds $1,234.56 on it (first on "
       "row 3). Pick the money in and money out columns, and no amount column."},
      {kSplit, {0, 1, std::nullopt, 2, 3}, "ok"},
  };
  for (const auto& [file, pick, want] : cases) {
    SCOPED_TRACE(want);
    // The check needs only the file's text and the pick, not the books, so each case runs without
    // importing anything.
    const auto r = fin_app::csv_mapping::mapped_file(file, pick);
    EXPECT_EQ(r ? "ok" : r.error(), want);
  }
  // The first case goes through the whole import as well, to show that the refusal comes before
  // the account is made.
  const auto refused = fin_app::csv_mapping::import_file_mapped(
      *app, "savings.csv", kSavings, "Savings", "savings", std::get<1>(cases[0]));
  ASSERT_FALSE(refused);
  EXPECT_TRUE(fin_app::accounts::list(*app)->empty());
}

TEST_F(ColumnMap, ImportsTheRewrittenFile) {
  // A library is needed here because the copy filed in it is read back below through filed_as, a
  // path relative to the library's folder.
  fin_app::library::with_library(*app, dir / "lib");
  constexpr std::string_view kSix =
      "Ref,Booked,Counterparty,Out,In,Note\n"
      "1,2026-01-05,ZZQ SHOP,4.50,,a\n"
      "2,2026-01-06,ZZQ PAY,,100.00,b\n";
  ColumnPick pick;
  pick.date = 1;
  pick.description = 2;
  pick.debit = 3;
  pick.credit = 4;
  const auto r =
      fin_app::csv_mapping::import_file_mapped(*app, "odd.csv", kSix, "Acme", "checking", pick);
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(r->added, 2u);
  // The debit column is taken away and the credit column added: 100.00 in less 4.50 out leaves
  // 95.50.
  EXPECT_EQ(r->total_cents, 10000 - 450);
  // Only the header line changes. Picked columns get the names the importer reads, the others are
  // called after their place counted from 1, so "Ref" becomes "col1" and "Note" becomes "col6",
  // and the rows stay as they were.
  const std::string rewritten =
      "\"col1\",\"Date\",\"Description\",\"Debit\",\"Credit\",\"col6\"\n"
      "1,2026-01-05,ZZQ SHOP,4.50,,a\n"
      "2,2026-01-06,ZZQ PAY,,100.00,b\n";
  ASSERT_TRUE(r->filed_as);
  EXPECT_EQ(testing::read_file(dir / "lib" / *r->filed_as), rewritten);
  // What is remembered as imported is the rewritten text, since that is what was imported and
  // filed. The bytes the person chose are therefore not known as a file seen before.
  EXPECT_TRUE(fin_app::folder::file_already_imported(*app, rewritten));
  EXPECT_FALSE(fin_app::folder::file_already_imported(*app, kSix));
}

}  // namespace
}  // namespace fin_app

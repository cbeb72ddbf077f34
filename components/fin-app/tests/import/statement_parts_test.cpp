// A statement read and stored a part at a time: the same answer and lines as in one go, errors
// found before anything is written, and a failure late in the statement leaving nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app_fixture.hpp"
#include "fin_app/books/accounts.hpp"
#include "fin_app/books/close.hpp"
#include "fin_app/import/import.hpp"
#include "fin_db/accounts.hpp"
#include "fin_db/lines.hpp"

namespace fin_app {
namespace {

namespace si = statement_import;

// Sets the part size, and how many lines are kept rather than read again from the bytes, for
// one test.
class PartLines {
 public:
  explicit PartLines(std::size_t lines, std::size_t kept = si::kKeptLines) {
    si::set_part_lines(lines);
    si::set_kept_lines(kept);
  }
  PartLines(const PartLines&) = delete;
  PartLines& operator=(const PartLines&) = delete;
  ~PartLines() {
    si::set_part_lines(si::kPartLines);
    si::set_kept_lines(si::kKeptLines);
  }
};

// A card statement with the same line four times, two of them in the file imported before, a
// payee with a control byte, a hand-entered line's payment, and lines out of day order.
constexpr std::string_view kEarlier =
    "Date,Description,Amount\n"
    "2026-01-05,ZZQ COFFEE,4.50\n"
    "2026-01-05,ZZQ COFFEE,4.50\n"
    "2026-01-03,PAYMENT THANK YOU,-100.00\n";
constexpr std::string_view kStatement =
    "Date,Description,Amount\n"
    "2026-01-05,ZZQ COFFEE,4.50\n"
    "2026-01-09,STARBUCKS 123,3.00\n"
    "2026-01-05,ZZQ COFFEE,4.50\n"
    "2026-01-07,ZZQ LUNCH,42.00\n"
    "2026-01-05,ZZQ COFFEE,4.50\n"
    "2026-01-04,\"ZZQ\x1b BOOKS\",9.00\n"
    "2026-01-03,PAYMENT THANK YOU,-100.00\n"
    "2026-01-05,ZZQ COFFEE,4.50\n"
    "2026-01-02,ZZQ BOOKS,9.00\n";

class StatementPartsTest : public testing::AppTest {
 protected:
  // The account's lines; none when it has none or is not there.
  std::vector<fin_db::ledger::Txn> txns_of(std::string_view account) {
    const auto all =
        fin_db::lines::txns_between(db(), testing::day("1900-01-01"), testing::day("2999-12-31"));
    const auto id = fin_db::accounts::find_account(db(), account);
    std::vector<fin_db::ledger::Txn> out;
    if (!all || !id || !*id) return out;
    for (const auto& t : *all)
      if (t.account_id == (*id)->value) out.push_back(t);
    return out;
  }

  // "id day cents payee [category]" of the account's lines, ids from the account's first.
  std::string lines(std::string_view account) {
    const auto mine = txns_of(account);
    if (mine.empty()) return "";
    const auto first = std::min_element(mine.begin(), mine.end(), [](const auto& a, const auto& b) {
                         return a.id < b.id;
                       })->id;
    std::string out;
    for (const auto& t : mine)
      out += fmt::format("{} {} {} {}{}; ", t.id - first, fin_core::day::format_day(t.day),
                         t.cents.cents(), t.payee, t.category ? " [" + *t.category + "]" : "");
    return out;
  }

  // The statement imported into `account` after the earlier file and a hand-entered lunch.
  std::string imported(std::string_view account) {
    auto earlier = si::import_statement(*app, kEarlier, account, "credit");
    if (!earlier) return earlier.error().text();
    const auto id = fin_db::accounts::find_account(db(), account);
    const std::string hand = fmt::format(
        "INSERT INTO txn(account_id, day, week_key, month_key, quarter_key, year_key, cents, "
        "payee, dedupe_key) VALUES ({}, '2026-01-08', '2026-W02', '2026-01', '2026-Q1', '2026', "
        "-4200, 'lunch', 'manual|1')",
        id && *id ? (*id)->value : 0);
    if (const auto failed = sql(hand.c_str()); !failed.empty()) return failed;
    const auto r = si::import_file(*app, "statement.csv", kStatement, account, "credit");
    if (!r) return r.error().text();
    auto report = to_json(*r);
    report.erase("account");
    return fin_core::json::write(report);
  }
};

TEST_F(StatementPartsTest, PartsGiveWhatTheWholeStatementGives) {
  const std::string whole = imported("Whole");
  EXPECT_EQ(whole, R"({"parsed":9,"added":5,"skippedDuplicates":4,"uncategorized":8,)"
                   R"("totalCents":1900,"periodEnd":"2026-01-09","filedAs":null,)"
                   R"("statementBalanceCents":null,"balanceAfterCents":1900,"reconciled":null,)"
                   R"("differenceCents":null,"closingDayBalanceCents":null})");
  const std::string whole_lines = lines("Whole");
  // The card's charges turned to money out; the lunch took the hand-entered line over.
  EXPECT_EQ(whole_lines,
            "8 2026-01-02 -900 ZZQ BOOKS; 2 2026-01-03 10000 PAYMENT THANK YOU; "
            "6 2026-01-04 -900 ZZQ  BOOKS; 0 2026-01-05 -450 ZZQ COFFEE; "
            "1 2026-01-05 -450 ZZQ COFFEE; 5 2026-01-05 -450 ZZQ COFFEE; "
            "7 2026-01-05 -450 ZZQ COFFEE; 3 2026-01-07 -4200 ZZQ LUNCH; "
            "4 2026-01-09 -300 STARBUCKS 123 [Dining out]; ");
  // Kept once read, or read again from the bytes at each pass.
  for (const bool kept : {true, false}) {
    for (const std::size_t size : {1, 2, 4}) {
      SCOPED_TRACE(fmt::format("parts of {}, {}", size, kept ? "kept" : "in the bytes"));
      const PartLines parts(size, kept ? si::kKeptLines : 5);
      const std::string account = fmt::format("Parts of {}{}", size, kept ? " kept" : "");
      const auto read = si::read(kStatement, *app->clock());
      ASSERT_TRUE(read.lines);
      EXPECT_EQ(read.kept != nullptr, kept);
      EXPECT_EQ(read.in_bytes, !kept);
      EXPECT_TRUE(read.lines->empty());
      EXPECT_EQ(imported(account), whole);
      EXPECT_EQ(lines(account), whole_lines);
    }
  }
}

// Kept lines give each line its own payee and memo back, an empty one included.
TEST_F(StatementPartsTest, KeptLinesKeepEachPayeeAndMemo) {
  constexpr std::string_view kMemos =
      "Date,Description,Memo,Amount\n"
      "2026-01-05,ZZQ COFFEE,,4.50\n"
      "2026-01-06,ZZQ TEA,ref 2,3.00\n"
      "2026-01-07,ZZQ LUNCH,ref 3,42.00\n"
      "2026-01-08,ZZQ BOOKS,,9.00\n"
      "2026-01-09,ZZQ BOOKS,ref 5,9.00\n";
  const auto stored = [&](std::string_view account) {
    std::string out;
    for (const auto& t : txns_of(account)) out += t.payee + "|" + t.memo + "; ";
    return out;
  };
  ASSERT_TRUE(si::import_statement(*app, kMemos, "Whole", "checking"));
  const PartLines parts(2);
  ASSERT_TRUE(si::read(kMemos, *app->clock()).kept);
  ASSERT_TRUE(si::import_statement(*app, kMemos, "Kept", "checking"));
  EXPECT_EQ(stored("Whole"),
            "ZZQ COFFEE|; ZZQ TEA|ref 2; ZZQ LUNCH|ref 3; ZZQ BOOKS|; ZZQ BOOKS|ref 5; ");
  EXPECT_EQ(stored("Kept"), stored("Whole"));
}

TEST_F(StatementPartsTest, ABadRowInALaterPartIsFoundBeforeAnythingIsWritten) {
  const PartLines parts(2);
  const std::string bad = std::string(kStatement) + "2026-13-45,ZZQ LATE,1.00\n";
  const auto read = si::read(bad, *app->clock());
  ASSERT_FALSE(read.lines);
  EXPECT_EQ(read.lines.error().text(), "row 11: bad date '2026-13-45'");
  EXPECT_FALSE(si::import_file(*app, "bad.csv", bad, "Card", "credit"));
  EXPECT_TRUE(accounts::list(*app)->empty());
}

TEST_F(StatementPartsTest, AFailureInALaterPartLeavesNothing) {
  const PartLines parts(2);
  const struct {
    const char* name;
    bool close_february;
    const char* setup;
    std::string want;
  } cases[] = {
      {"a closed month's line last", true, "", "February 2026 is closed."},
      {"the store refusing the last line", false,
       "CREATE TRIGGER no_late BEFORE INSERT ON txn WHEN NEW.payee = 'ZZQ LATE' BEGIN "
       "SELECT RAISE(ABORT, 'disk full'); END",
       "database error: disk full"},
  };
  const std::string file = std::string(kStatement) + "2026-02-01,ZZQ LATE,1.00\n";
  // The account is there, so that the closed month is weighed once the lines are written.
  ASSERT_TRUE(fin_db::accounts::add_account(db(), "Card", "credit", std::nullopt, std::nullopt));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.close_february) {
      ASSERT_TRUE(close::close_month(*app, "2026-02"));
    }
    ASSERT_EQ(sql(c.setup), "");
    const auto r = si::import_file(*app, "late.csv", file, "Card", "credit");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text().substr(0, c.want.size()), c.want);
    EXPECT_EQ(lines("Card"), "");
    EXPECT_EQ(sql("DROP TRIGGER IF EXISTS no_late"), "");
    if (c.close_february) {
      ASSERT_TRUE(close::reopen_month(*app, "2026-02"));
    }
  }
  const auto r = si::import_file(*app, "late.csv", file, "Card", "credit");
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(r->added, 10u);
}

}  // namespace
}  // namespace fin_app

// The statement import: keys, hand-entered lines taken over, near duplicates and spans.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "fin_db/import.hpp"
#include "fin_db/manual.hpp"
#include "fin_db/trash.hpp"
#include "lines_fixture.hpp"

namespace fin_db::testing {
namespace {

using ledger::Imported;
using ledger::NewTxn;

class ImportTest : public LinesTest {
 protected:
  Imported import(const std::vector<NewTxn>& rows) {
    auto r = fin_db::imports::import_batch(*db, rows);
    EXPECT_TRUE(r) << r.error().text();
    return r.value_or(Imported{99, 99});
  }
  std::string keys(std::int64_t account_id) {
    return q("SELECT dedupe_key FROM txn WHERE account_id = " + std::to_string(account_id) +
             " ORDER BY id");
  }
};

TEST_F(ImportTest, EmptyBatchDoesNothing) {
  EXPECT_EQ(import({}), (Imported{0, 0}));
  EXPECT_EQ(count("import_span"), "0");
}

TEST_F(ImportTest, KeysNumberIdenticalRowsAndReimportAddsNothing) {
  const auto a = account();
  const auto b = account("Savings");
  const std::string sa = std::to_string(a);
  const std::vector<NewTxn> file = {row(a, "2026-03-05", -1250, "COFFEE"),
                                    row(a, "2026-03-05", -1250, "COFFEE"),
                                    row(a, "2026-03-07", 500, " Pay ", "memo|x")};
  EXPECT_EQ(import(file), (Imported{3, 0}));
  EXPECT_EQ(keys(a), sa + "|2026-03-05|-1250|COFFEE|#0\n" + sa + "|2026-03-05|-1250|COFFEE|#1\n" +
                         sa + "|2026-03-07|500| Pay |memo|x#0");
  EXPECT_EQ(import(file), (Imported{0, 3}));
  EXPECT_EQ(q("SELECT account_id, first_day, last_day FROM import_span"),
            sa + "|2026-03-05|2026-03-07\n" + sa + "|2026-03-05|2026-03-07");

  const auto first = fin_db::imports::imported_id(*db, file[0], 0);
  const auto second = fin_db::imports::imported_id(*db, file[0], 1);
  ASSERT_TRUE(first && second && *first && *second);
  EXPECT_NE(**first, **second);
  EXPECT_EQ(fin_db::imports::imported_id(*db, file[0], 2).value(), std::nullopt);

  // The same line in another account has a key of its own and is weighed against that account only.
  EXPECT_EQ(import({row(b, "2026-03-05", -1250, "COFFEE")}), (Imported{1, 0}));
}

// The rows as a plain insert would store them, the household id left to its trigger.
void insert_as_the_trigger_would(sqlite3* conn, std::int64_t account,
                                 const std::vector<std::pair<NewTxn, std::string>>& rows) {
  for (const auto& [r, key] : rows) {
    const auto keys = ledger::PeriodKeys::of(r.day);
    std::optional<std::int64_t> category;
    if (r.category) {
      ASSERT_TRUE(detail::run(
          conn, "INSERT OR IGNORE INTO category(name, kind) VALUES (?1,'expense')", *r.category));
      category = detail::query_i64(conn, "SELECT id FROM category WHERE name = ?1", *r.category)
                     .value()
                     .value();
    }
    ASSERT_TRUE(detail::run(conn,
                            "INSERT OR IGNORE INTO txn(account_id, day, week_key, month_key, "
                            "quarter_key, year_key, cents, payee, memo, category_id, stream, "
                            "dedupe_key) VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12)",
                            account, fin_core::day::format_day(r.day), keys.week, keys.month,
                            keys.quarter, keys.year, r.cents, r.payee, r.memo, category, r.stream,
                            key));
  }
}

TEST_F(ImportTest, StoresWhatThePlainInsertAndItsTriggersWould) {
  // Two stores alike: one account of the same household id, capture on, one key in the trash.
  auto other_store = Db::open_encrypted(dir / "other.db", kKey);
  ASSERT_TRUE(other_store) << other_store.error().text();
  sqlite3* other = detail::DbAccess::conn(*other_store);
  const std::int64_t a = 1;  // the first account of each
  for (sqlite3* conn : {raw(), other}) {
    ASSERT_EQ(exec(conn,
                   "INSERT INTO account(name, kind, gid) VALUES ('Checking', 'checking', 'a:one');"
                   "UPDATE sync_state SET on_ = 1;"
                   "INSERT INTO txn_trash(deleted_at, row_json, dedupe_key) "
                   "VALUES ('2026-03-01', '{}', '1|2026-03-06|-3|GONE|#0');"),
              "");
  }
  std::vector<NewTxn> file = {
      row(a, "2026-03-05", -1250, "COFFEE"), row(a, "2026-03-05", -1250, "COFFEE"),
      row(a, "2026-03-06", -3, "GONE"), row(a, "2026-03-07", 500, "Pay|day", "memo")};
  file[0].category = "Coffee";
  file[3].category = "Pay";
  file[3].stream = "work";
  EXPECT_EQ(import(file), (Imported{3, 1}));
  insert_as_the_trigger_would(other, a,
                              {{file[0], "1|2026-03-05|-1250|COFFEE|#0"},
                               {file[1], "1|2026-03-05|-1250|COFFEE|#1"},
                               {file[2], "1|2026-03-06|-3|GONE|#0"},
                               {file[3], "1|2026-03-07|500|Pay|day|memo#0"}});
  for (const char* table :
       {"SELECT id, gid, dedupe_key, category_id, stream FROM txn ORDER BY id",
        "SELECT id, name, kind FROM category ORDER BY id",
        "SELECT id, txn_id, field, before, after, who FROM txn_history ORDER BY id",
        "SELECT seq, tbl, rid, gid, field, del FROM sync_outbox ORDER BY seq"}) {
    SCOPED_TRACE(table);
    EXPECT_EQ(q(table), rows(other, table));
  }
  EXPECT_EQ(q("SELECT gid FROM txn WHERE id = 1"), "d:a:one|2026-03-05|-1250|COFFEE|#0");
}

TEST_F(ImportTest, SpansPerAccountInAccountOrder) {
  const auto a = account();
  const auto b = account("Card");
  EXPECT_EQ(import({row(b, "2026-03-09", -1), row(a, "2026-03-01", -2), row(b, "2026-02-01", -3)}),
            (Imported{3, 0}));
  EXPECT_EQ(q("SELECT account_id, first_day, last_day FROM import_span ORDER BY id"),
            std::to_string(a) + "|2026-03-01|2026-03-01\n" + std::to_string(b) +
                "|2026-02-01|2026-03-09");
}

TEST_F(ImportTest, ALineInTheTrashStaysOut) {
  const auto a = account();
  const std::vector<NewTxn> file = {row(a, "2026-03-05", -1250)};
  ASSERT_EQ(import(file), (Imported{1, 0}));
  ASSERT_EQ(
      fin_db::trash::delete_txns(
          *db,
          std::vector<std::int64_t>{fin_db::imports::imported_id(*db, file[0], 0).value().value()},
          "2026-03-10")
          .value(),
      1u);
  EXPECT_EQ(import(file), (Imported{0, 1}));
  EXPECT_EQ(count("txn"), "0");
  EXPECT_EQ(count("txn_trash"), "1");
}

TEST_F(ImportTest, HandEnteredLinesAreTakenOver) {
  const auto a = account();
  auto by_hand = row(a, "2026-03-01", -4200, "lunch");
  by_hand.category = "Meals";
  const auto near = fin_db::manual::add_manual_txn(*db, by_hand).value();
  const auto far = fin_db::manual::add_manual_txn(*db, row(a, "2026-02-20", -999, "bus")).value();
  EXPECT_EQ(
      import({row(a, "2026-03-05", -4200, "DELI", "REF 9"), row(a, "2026-02-26", -999, "METRO")}),
      (Imported{1, 1}));
  EXPECT_EQ(q("SELECT day, payee, memo, dedupe_key FROM txn WHERE id = " + std::to_string(near)),
            "2026-03-05|DELI|REF 9|" + std::to_string(a) + "|2026-03-05|-4200|DELI|REF 9#0");
  EXPECT_EQ(cell(far, "substr(dedupe_key, 1, 7)"), "manual|");
  EXPECT_EQ(count("txn"), "3");
}

TEST_F(ImportTest, HandEnteredLinesAreChosenNearestFirstThenByLowestId) {
  const auto a = account();
  const auto b = account("Card");
  // By id: 1 on 03-12, 2 on 03-08, 3 on 03-16 (other cents), 4 in the other account on 03-10,
  // 5 on 03-04.
  const std::vector<NewTxn> by_hand = {row(a, "2026-03-12", -500), row(a, "2026-03-08", -500),
                                       row(a, "2026-03-16", -700), row(b, "2026-03-10", -500),
                                       row(a, "2026-03-04", -500)};
  std::vector<std::int64_t> ids;
  for (const auto& line : by_hand) ids.push_back(fin_db::manual::add_manual_txn(*db, line).value());
  // 03-10 is 2 days from both 1 and 2: the lower id wins; the next row takes 2; the third finds
  // 5 six days away, too far; 03-10 at 700 finds 3 six days away, too far; 03-11 at 700 takes it.
  EXPECT_EQ(import({row(a, "2026-03-10", -500, "ONE"), row(a, "2026-03-10", -500, "TWO"),
                    row(a, "2026-03-10", -500, "THREE"), row(a, "2026-03-10", -700, "FAR"),
                    row(a, "2026-03-11", -700, "FOUR")}),
            (Imported{2, 3}));
  std::string payees;
  for (const auto id : ids) payees += cell(id, "payee") + " ";
  EXPECT_EQ(payees, "ONE TWO FOUR COFFEE COFFEE ");
}

TEST_F(ImportTest, CategoriesByNameAndStreams) {
  const auto a = account();
  auto filed = row(a, "2026-03-05", -100, "A");
  filed.category = "New Cat";
  filed.stream = "rent";
  auto blank = row(a, "2026-03-05", -200, "B");
  blank.category = "";
  auto again = row(a, "2026-03-06", -300, "C");
  again.category = "New Cat";
  EXPECT_EQ(import({filed, blank, again, row(a, "2026-03-06", -400, "D")}), (Imported{4, 0}));
  EXPECT_EQ(q("SELECT t.payee, coalesce(c.name, 'none'), coalesce(c.kind, '-'), coalesce(t.stream, "
              "'-') FROM txn t "
              "LEFT JOIN category c ON c.id = t.category_id ORDER BY t.id"),
            "A|New Cat|expense|rent\nB||expense|-\nC|New Cat|expense|-\nD|none|-|-");
  EXPECT_EQ(q("SELECT week_key, month_key, quarter_key, year_key FROM txn WHERE payee = 'A'"),
            "2026-W10|2026-03|2026-Q1|2026");
}

TEST_F(ImportTest, AFailureLeavesNothingBehind) {
  const auto a = account();
  const auto by_hand =
      fin_db::manual::add_manual_txn(*db, row(a, "2026-03-05", -4200, "lunch")).value();
  auto filed = row(a, "2026-03-06", -100, "A");
  filed.category = "Fresh";
  auto r =
      fin_db::imports::import_batch(*db, std::vector<NewTxn>{row(a, "2026-03-05", -4200, "DELI"),
                                                             filed, row(a + 50, "2026-03-06", -5)});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind(), DbError::Kind::Sqlite);
  EXPECT_EQ(count("txn"), "1");
  EXPECT_EQ(cell(by_hand, "payee"), "lunch");
  EXPECT_EQ(count("category WHERE name = 'Fresh'"), "0");
  EXPECT_EQ(count("import_span"), "0");
}

// A line of the bank feed, or of another account, never settles a row as a near duplicate, however
// alike the two are.
TEST_F(ImportTest, FeedLinesAndOtherAccountsSettleNoRow) {
  const auto a = account();
  const auto b = account("Card");
  const std::string feed_line =
      "INSERT INTO txn(account_id, day, week_key, month_key, quarter_key, year_key, cents, payee, "
      "external_id) VALUES (" +
      std::to_string(a) +
      ", '2026-03-05', '2026-W10', '2026-03', '2026-Q1', '2026', -1500, "
      "'DELI', 'feed-1')";
  ASSERT_EQ(exec(raw(), feed_line.c_str()), "");
  EXPECT_EQ(import({row(b, "2026-03-05", -1500, "DELI")}), (Imported{1, 0}));
  EXPECT_EQ(import({row(a, "2026-03-05", -1500, "DELI")}), (Imported{1, 0}));
}

// A statement longer than one write of the store's: every row in its order with its history,
// a duplicate at the seam between two writes still settled, and a failure late in the batch
// taking back the whole of it and leaving nothing waiting for the next import.
TEST_F(ImportTest, LinesOutOfDayOrderTakeTheirIdsInFileOrder) {
  const auto a = account();
  const std::string sa = std::to_string(a);
  const std::string trashed =
      "INSERT INTO txn_trash(deleted_at, row_json, dedupe_key) VALUES "
      "('2026-03-01', '{}', '" +
      sa + "|2026-03-02|-2|COFFEE|#0')";
  ASSERT_EQ(exec(raw(), trashed.c_str()), "");
  ASSERT_EQ(import({row(a, "2026-02-01", -9)}), (Imported{1, 0}));
  const std::string first = q("SELECT max(id) FROM txn");
  // Newest first, with a line of the trash between: it takes no id. New categories are added in
  // the file's order, that of the trashed line too.
  std::vector<NewTxn> file = {row(a, "2026-03-09", -1), row(a, "2026-03-02", -2),
                              row(a, "2026-03-05", -3), row(a, "2026-03-01", -4),
                              row(a, "2026-03-05", -5)};
  file[0].category = "Zoo";
  file[1].category = "Gone";
  file[3].category = "Apple";
  EXPECT_EQ(import(file), (Imported{4, 1}));
  EXPECT_EQ(q("SELECT group_concat(name) FROM (SELECT name FROM category WHERE name IN "
              "('Zoo', 'Gone', 'Apple') ORDER BY id)"),
            "Zoo,Gone,Apple");
  EXPECT_EQ(q("SELECT group_concat(cents) FROM (SELECT cents FROM txn ORDER BY id)"),
            "-9,-1,-3,-4,-5");
  EXPECT_EQ(q("SELECT max(id) - " + first + " FROM txn"), "4");
  EXPECT_EQ(q("SELECT group_concat(cents) FROM (SELECT cents FROM txn ORDER BY day, id)"),
            "-9,-4,-3,-5,-1");
  EXPECT_EQ(count("txn_history WHERE field = 'added' AND txn_id > " + first), "4");
  // A later line comes after them all, as the engine would number it.
  ASSERT_EQ(import({row(a, "2026-01-01", -6)}), (Imported{1, 0}));
  EXPECT_EQ(q("SELECT max(id) - " + first + " FROM txn WHERE cents = -6"), "5");
}

TEST_F(ImportTest, LongStatementsKeepTheirOrderAcrossWrites) {
  const auto a = account();
  constexpr int kRows = 9'001;
  std::vector<NewTxn> file;
  for (int i = 0; i < kRows; ++i) file.push_back(row(a, "2026-03-05", -(i + 1), "SHOP"));
  file[4'000] = file[3'999];  // the same line twice, one on each side of a seam
  EXPECT_EQ(import(file), (Imported{kRows, 0}));
  std::string in_order;
  for (const auto& r : file) in_order += (in_order.empty() ? "" : ",") + std::to_string(r.cents);
  EXPECT_EQ(q("SELECT group_concat(cents) FROM (SELECT cents FROM txn ORDER BY id)"), in_order);
  EXPECT_EQ(q("SELECT dedupe_key FROM txn WHERE cents = -4000 ORDER BY id"),
            std::to_string(a) + "|2026-03-05|-4000|SHOP|#0\n" + std::to_string(a) +
                "|2026-03-05|-4000|SHOP|#1");
  EXPECT_EQ(count("txn_history WHERE field = 'added'"), "9001");
  EXPECT_EQ(import(file), (Imported{0, kRows}));

  std::vector<NewTxn> failing;
  for (int i = 0; i < kRows; ++i) failing.push_back(row(a, "2026-04-05", -(i + 1), "LATER"));
  failing.back().account_id.value = a + 50;  // no such account
  ASSERT_FALSE(fin_db::imports::import_batch(*db, failing));
  EXPECT_EQ(count("txn"), "9001");
  EXPECT_EQ(import({row(a, "2026-05-01", -7, "NEXT")}), (Imported{1, 0}));
  EXPECT_EQ(count("txn"), "9002");
}

// Near duplicates, one case per account. Every line and row is -1500; "@" in an existing key
// stands for the case's account id. Where two candidates could answer, a probe
// row that only one of them can answer shows which the first row took.
TEST_F(ImportTest, NearDuplicatePassesAndTheirOrder) {
  struct Existing {
    std::string_view day;
    std::string_view payee;
    std::string key = "";  // empty: a key of its own
    std::optional<std::string_view> external = std::nullopt;
    bool other_account = false;
  };
  struct Row {
    std::string_view day;
    std::string_view payee;
    std::string_view memo = "";
  };
  struct Case {
    const char* name;
    std::vector<Existing> existing;
    std::vector<std::pair<std::string_view, std::string_view>> spans;
    std::vector<Row> rows;
    Imported want;
  };
  const std::pair<std::string_view, std::string_view> march = {"2026-03-01", "2026-03-31"};
  const Case cases[] = {
      {"same day and payee, another file",
       {{"2026-03-05", "COFFEE SHOP"}},
       {},
       {{"2026-03-05", "Coffee Shop 12"}},
       {0, 1}},
      {"same day, other payee", {{"2026-03-05", "RENT"}}, {}, {{"2026-03-05", "COFFEE"}}, {1, 0}},
      {"bank-fed lines are no candidates",
       {{"2026-03-05", "COFFEE", "bank|E1", "E1"}},
       {},
       {{"2026-03-05", "COFFEE"}},
       {1, 0}},
      {"another account's line",
       {{"2026-03-05", "COFFEE", "", std::nullopt, true}},
       {},
       {{"2026-03-05", "COFFEE"}},
       {1, 0}},
      {"a day off, no span, before the batch",
       {{"2026-03-04", "COFFEE"}},
       {},
       {{"2026-03-05", "COFFEE"}},
       {1, 0}},
      {"a day off, inside an earlier span",
       {{"2026-03-04", "COFFEE"}},
       {march},
       {{"2026-03-05", "COFFEE"}},
       {0, 1}},
      {"a day off, the span holds one day only",
       {{"2026-03-04", "COFFEE"}},
       {{"2026-03-01", "2026-03-04"}},
       {{"2026-03-05", "COFFEE"}},
       {1, 0}},
      {"a day off, inside the batch's own range",
       {{"2026-03-04", "COFFEE"}},
       {},
       {{"2026-03-03", "RENT"}, {"2026-03-05", "COFFEE"}},
       {1, 1}},
      {"three days off is too far",
       {{"2026-03-02", "COFFEE"}},
       {march},
       {{"2026-03-05", "COFFEE"}},
       {1, 0}},
      {"a day off, other payee",
       {{"2026-03-04", "RENT"}},
       {march},
       {{"2026-03-05", "COFFEE"}},
       {1, 0}},
      {"one candidate answers for one row",
       {{"2026-03-05", "COFFEE"}},
       {},
       {{"2026-03-05", "COFFEE"}, {"2026-03-05", "COFFEE"}},
       {1, 1}},
      {"a row settled by its key takes its line out",
       {{"2026-03-05", "COFFEE", "@|2026-03-05|-1500|COFFEE|#0"}},
       {},
       {{"2026-03-05", "COFFEE"}, {"2026-03-05", "COFFEE", "other memo"}},
       {1, 1}},
      // The first row could take either; the probe ("BEANS") can only take the second line.
      {"exact pass: the lower id of a day first",
       {{"2026-03-05", "COFFEE"}, {"2026-03-05", "COFFEE BEANS"}},
       {},
       {{"2026-03-05", "COFFEE"}, {"2026-03-05", "BEANS"}},
       {0, 2}},
      {"exact pass before loose: the probe two days back finds the line a day off",
       {{"2026-03-04", "COFFEE"}, {"2026-03-05", "COFFEE"}},
       {march},
       {{"2026-03-05", "COFFEE"}, {"2026-03-02", "COFFEE"}},
       {0, 2}},
      {"loose pass: the nearer line wherever it stands",
       {{"2026-03-03", "COFFEE"}, {"2026-03-06", "COFFEE"}},
       {march},
       {{"2026-03-05", "COFFEE"}, {"2026-03-02", "COFFEE"}},
       {0, 2}},
      {"loose pass: at equal distance the earlier day, though its id is higher",
       {{"2026-03-06", "COFFEE"}, {"2026-03-04", "COFFEE"}},
       {march},
       {{"2026-03-05", "COFFEE"}, {"2026-03-07", "COFFEE"}},
       {0, 2}},
      {"loose pass: at equal distance and day the lower id",
       {{"2026-03-04", "COFFEE"}, {"2026-03-04", "COFFEE BEANS"}},
       {march},
       {{"2026-03-05", "COFFEE"}, {"2026-03-05", "BEANS"}},
       {0, 2}},
  };
  int count_lines = 0;
  for (const auto& c : cases) {
    const auto a = account(c.name);
    const auto other = account("other");
    for (const auto& e : c.existing) {
      std::string key = e.key.empty() ? "old " + std::to_string(count_lines++) : e.key;
      if (const auto at = key.find('@'); at != std::string::npos)
        key.replace(at, 1, std::to_string(a));
      put(Line(e.other_account ? other : a)
              .day(e.day)
              .payee(e.payee)
              .key(key)
              .external(e.external));
    }
    for (const auto& [first, last] : c.spans) {
      ASSERT_TRUE(detail::run(
          raw(), "INSERT INTO import_span(account_id, first_day, last_day) VALUES (?1,?2,?3)", a,
          first, last));
    }
    std::vector<NewTxn> rows;
    for (const auto& r : c.rows) rows.push_back(row(a, r.day, -1500, r.payee, r.memo));
    EXPECT_EQ(import(rows), c.want) << c.name;
  }
}

// A statement imported again, changed here and there: the rows its first import stored settle by
// their keys, and the near-duplicate passes weigh the rest against every line they could pass
// with, as they would against all the lines of the statement's days. The line a key or a
// hand-entered take-over settled answers for no other row.
TEST_F(ImportTest, AReImportWeighsItsUnmatchedRowsAgainstEveryLineTheyCouldPass) {
  struct Row {
    std::string_view day;
    std::string_view payee = "COFFEE";
    std::string_view memo = "";
    std::int64_t cents = -1500;
  };
  // Another line already held; "@" in its key and feed id stands for its account.
  struct Held {
    std::string_view day;
    std::string_view payee;
    std::string_view key;
    std::optional<std::string_view> external = std::nullopt;
  };
  struct Case {
    const char* name;
    std::vector<Row> first;  // imported first, with its span
    std::vector<Held> existing;
    std::vector<Row> again;  // the statement imported again
    Imported want;
  };
  const auto other_file = [](std::string_view day, std::string_view payee, std::string_view key) {
    return Held{day, payee, key};
  };
  const Case cases[] = {
      {"the same rows again",
       {{"2026-03-05"}, {"2026-03-09", "RENT"}},
       {},
       {{"2026-03-05"}, {"2026-03-09", "RENT"}},
       {0, 2}},
      {"a payee written otherwise, the same day",
       {{"2026-03-05", "COFFEE SHOP"}},
       {},
       {{"2026-03-05", "Coffee Shop 12"}},
       {0, 1}},
      {"a row moved a day within the first import's days",
       {{"2026-03-04"}, {"2026-03-10", "RENT"}},
       {},
       {{"2026-03-05"}, {"2026-03-10", "RENT"}},
       {0, 2}},
      {"a row moved two days, the line outside every span and the new days",
       {{"2026-03-10", "RENT"}},
       {other_file("2026-03-03", "COFFEE", "o@")},
       {{"2026-03-05"}, {"2026-03-10", "RENT"}},
       {1, 1}},
      {"a row two days from another file's line inside the new days",
       {{"2026-03-10", "RENT"}},
       {other_file("2026-03-07", "COFFEE", "o@")},
       {{"2026-03-05"}, {"2026-03-10", "RENT"}},
       {0, 2}},
      {"the line a row matched by key is no near duplicate of another row",
       {{"2026-03-05"}},
       {},
       {{"2026-03-05"}, {"2026-03-05", "COFFEE", "other memo"}},
       {1, 1}},
      {"the hand-entered line taken over is no near duplicate of another row",
       {},
       {{"2026-03-07", "lunch", "manual|@"}},
       {{"2026-03-05"}, {"2026-03-05", "COFFEE", "other memo"}},
       {1, 1}},
      {"a bank-fed line is no near duplicate",
       {},
       {{"2026-03-05", "COFFEE", "bank|E@", "E@"}},
       {{"2026-03-05"}},
       {1, 0}},
      {"other cents are no near duplicate",
       {{"2026-03-05", "COFFEE", "", -1400}},
       {},
       {{"2026-03-05", "COFFEE SHOP"}},
       {1, 0}},
      {"the nearer of two lines, the farther left to the next row",
       {{"2026-03-03"}, {"2026-03-06"}, {"2026-03-20", "RENT"}},
       {},
       {{"2026-03-05"}, {"2026-03-02"}, {"2026-03-20", "RENT"}},
       {0, 3}},
      {"rows that match by key beside one near duplicate of the first import",
       {{"2026-03-02", "BOOKS", "", -900}, {"2026-03-05"}, {"2026-03-08", "RENT", "", -90000}},
       {},
       {{"2026-03-02", "BOOKS", "", -900}, {"2026-03-06"}, {"2026-03-08", "RENT", "", -90000}},
       {0, 3}},
  };
  // Each case alone, and beside so many more new rows (of another account, on a day of the case)
  // that the candidates are read in one pass over the days rather than looked up.
  constexpr std::uint64_t kMany = 5'000;
  for (const bool many : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (many ? ", beside many new rows" : ""));
      const auto a = account(std::string(c.name) + (many ? " (many)" : ""));
      const auto rows = [&](const std::vector<Row>& from) {
        std::vector<NewTxn> out;
        for (const auto& r : from) out.push_back(row(a, r.day, r.cents, r.payee, r.memo));
        return out;
      };
      if (!c.first.empty()) import(rows(c.first));
      const auto placed = [&](std::string_view text) {
        std::string out(text);
        if (const auto at = out.find('@'); at != std::string::npos)
          out.replace(at, 1, std::to_string(a));
        return out;
      };
      for (const auto& h : c.existing) {
        const std::string key = placed(h.key);
        const std::optional<std::string> external =
            h.external ? std::optional(placed(*h.external)) : std::nullopt;
        put(Line(a).day(h.day).payee(h.payee).key(key).external(external));
      }
      auto again = rows(c.again);
      Imported want = c.want;
      if (many) {
        const auto filler = account(std::string(c.name) + " (filler)");
        for (std::uint64_t i = 0; i < kMany; ++i)
          again.push_back(
              row(filler, "2026-03-05", -100'000 - static_cast<std::int64_t>(i), "FILLER"));
        want.added += kMany;
      }
      EXPECT_EQ(import(again), want);
    }
  }
}

// The same statement again with every line moved: up to 2 days each way its lines are the ones
// already held, 3 days off they are new. Each line has cents of its own, so each is weighed only
// against the line it was, at the very edge of the days looked at.
TEST_F(ImportTest, AStatementWithEveryLineMovedSettlesUpToTwoDaysOff) {
  const std::pair<std::string_view, std::string_view> lines[] = {
      {"2026-03-02", "RENT"},     {"2026-03-05", "COFFEE"},   {"2026-03-09", "GROCER"},
      {"2026-03-13", "BOOKSHOP"}, {"2026-03-20", "PHARMACY"}, {"2026-03-27", "HARDWARE"},
  };
  const std::uint64_t n = std::size(lines);
  const std::pair<int, Imported> moves[] = {{2, {0, n}}, {-2, {0, n}}, {3, {n, 0}}, {-3, {n, 0}}};
  // Each alone, and beside so many new rows of another account that the candidates are read in
  // one pass over the days rather than looked up.
  constexpr std::uint64_t kMany = 5'000;
  for (const bool many : {false, true}) {
    for (const auto& [shift, want] : moves) {
      const std::string name = fmt::format("moved {} days{}", shift, many ? " (many)" : "");
      SCOPED_TRACE(name);
      const auto a = account(name);
      std::vector<NewTxn> first;
      std::int64_t cents = -1000;
      for (const auto& [day, payee] : lines) first.push_back(row(a, day, cents -= 100, payee));
      ASSERT_EQ(import(first), (Imported{n, 0}));
      auto again = first;
      for (auto& r : again) r.day += std::chrono::days(shift);
      Imported expected = want;
      if (many) {
        const auto filler = account(name + " (filler)");
        for (std::uint64_t i = 0; i < kMany; ++i)
          again.push_back(
              row(filler, "2026-03-10", -100'000 - static_cast<std::int64_t>(i), "FILLER"));
        expected.added += kMany;
      }
      EXPECT_EQ(import(again), expected);
    }
  }
}

TEST_F(ImportTest, NearTheEndsOfTheCalendar) {
  const auto a = account();
  EXPECT_EQ(import({row(a, "0000-01-01", -1), row(a, "9999-12-31", -2)}), (Imported{2, 0}));
}

}  // namespace
}  // namespace fin_db::testing

// The account sums kept with the writer's commits. After every kind of write to lines, the
// program's own and the SQL another connection may run (a REPLACE that takes a line away, an
// UPDATE that names the rowid), a reader of the new commit and the writer answer what a plain sum
// of every line says, the sums kept for a block are those of its lines, and a write in one of the
// writer's transactions leaves no line for a reader to add up again. A reader answers the sums of
// the commit it reads. An opening trusts no sums kept under other triggers than the store's.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fin_db/accounts.hpp"
#include "fin_db/bank.hpp"
#include "fin_db/bulk_indexes.hpp"
#include "fin_db/flags.hpp"
#include "fin_db/gids.hpp"
#include "fin_db/import.hpp"
#include "fin_db/manual.hpp"
#include "fin_db/outbox.hpp"
#include "fin_db/splits.hpp"
#include "fin_db/sync_apply.hpp"
#include "fin_db/trash.hpp"
#include "ledger_fixture.hpp"

namespace fin_db::testing {
namespace {

using ledger::AccountId;
using ledger::NewTxn;
using sync_apply::FieldValues;
using sync_apply::Json;
using Body = std::function<tl::expected<void, DbError>()>;

// Each open account's balance as "id:cents", as the store answers it.
std::string answered(const Db& store) {
  auto got = fin_db::accounts::accounts(store);
  if (!got) return got.error().text();
  std::string out;
  for (const auto& row : *got)
    out += fmt::format("{}{}:{}", out.empty() ? "" : " ", row.id.value, row.balance.cents());
  return out;
}

// The same by a plain sum of every line, read past every kept figure; `lift` more for the
// account of id 1.
std::string summed(sqlite3* conn, std::int64_t lift = 0) {
  return rows(conn, fmt::format("SELECT group_concat(id || ':' || (b + (id = 1) * {}), ' ') FROM "
                                "(SELECT a.id, a.opening_cents + coalesce((SELECT sum(cents) FROM "
                                "txn t WHERE t.account_id = a.id), 0) AS b FROM account a WHERE "
                                "a.closed = 0 ORDER BY a.id)",
                                lift));
}

class KeptSumsTest : public LedgerTest {
 protected:
  void SetUp() override {
    LedgerTest::SetUp();
    a = account("A");
    b = account("B");
    // Lines in three blocks of ids, written past the writer's transactions; new lines go in the
    // last one. Some have the statement key or the feed id that a REPLACE can take over.
    for (const auto& [id, acct, cents, key, feed] : {std::tuple{5, a, -100, "NULL", "NULL"},
                                                     {6, a, -60, "'k6'", "NULL"},
                                                     {7, b, 75, "NULL", "'e7'"},
                                                     {9, a, -90, "'manual|k9'", "NULL"},
                                                     {1030, a, -250, "NULL", "NULL"},
                                                     {1031, b, 31, "NULL", "NULL"},
                                                     {2100, b, 700, "NULL", "NULL"},
                                                     {2101, a, 40, "NULL", "NULL"}}) {
      sql(fmt::format("INSERT INTO txn(id, account_id, day, week_key, month_key, quarter_key, "
                      "year_key, cents, payee, dedupe_key, external_id) VALUES ({}, {}, "
                      "'2026-01-05', '2026-W02', '2026-01', '2026-Q1', '2026', {}, 'SHOP', {}, {})",
                      id, acct, cents, key, feed)
              .c_str());
    }
    open_reader();
  }

  void open_reader() {
    auto opened = db->reader_opener().open();
    ASSERT_TRUE(opened) << opened.error().text();
    reader.emplace(std::move(*opened));
  }

  // Runs `body` as the application runs a change: in one of the writer's transactions.
  void in_tx(const Body& body) {
    auto r = db->in_transaction(body);
    ASSERT_TRUE(r) << r.error().text();
  }

  // A line entered by hand in a transaction of its own, as the application enters one; its id.
  std::int64_t enter(std::int64_t account_id, std::string_view day, std::int64_t cents,
                     std::string_view payee) {
    std::int64_t id = 0;
    in_tx([&]() -> tl::expected<void, DbError> {
      MARLOW_ASSIGN_OR_RETURN(
          id, fin_db::manual::add_manual_txn(*db, row(account_id, day, cents, payee)));
      return {};
    });
    return id;
  }

  // Kept blocks whose stored sums are not those of their lines, either way.
  std::string untrue() {
    return q(
        "WITH kept AS (SELECT s.block, s.account_id, s.hi, s.lo FROM account_block_sum s JOIN "
        "account_block_kept k ON k.block = s.block), lines AS (SELECT id >> 10, account_id, CASE "
        "WHEN sum(cents) < 0 THEN -1 ELSE 0 END, sum(cents) FROM txn WHERE (id >> 10) IN "
        "(SELECT block FROM account_block_kept) GROUP BY 1, 2) SELECT (SELECT count(*) FROM "
        "(SELECT * FROM kept EXCEPT SELECT * FROM lines)) + (SELECT count(*) FROM (SELECT * FROM "
        "lines EXCEPT SELECT * FROM kept))");
  }
  // The blocks of lines that no kept sums stand for: what a reader adds up again.
  std::string unkept() {
    return q(
        "SELECT count(DISTINCT id >> 10) FROM txn WHERE (id >> 10) NOT IN (SELECT block FROM "
        "account_block_kept)");
  }

  std::string gid(std::int64_t account_id) {
    auto g = fin_db::gids::gid_of(*db, "account", account_id);
    return g && *g ? **g : "";
  }
  std::int64_t newest() { return std::stoll(q("SELECT max(id) FROM txn")); }
  static NewTxn row(std::int64_t account_id, std::string_view day, std::int64_t cents,
                    std::string_view payee) {
    return {AccountId{account_id}, d(day),      cents, std::string(payee), "",
            std::nullopt,          std::nullopt};
  }

  std::int64_t a = 0;
  std::int64_t b = 0;
  std::optional<Db> reader;
};

TEST_F(KeptSumsTest, EveryKindOfWriteKeepsTheSumsOfItsCommit) {
  const std::string others = (dir / "marlow.db").string();
  std::int64_t by_hand = 0;
  std::int64_t partner = 0;
  // SQL of another connection to the books, which sets none of the engine's options but the
  // foreign keys.
  const auto another = [&](const std::string& text) {
    auto conn = raw_store(others, kKey, std::nullopt);
    ASSERT_EQ(exec(conn.get(), text.c_str()), "") << text;
  };
  struct Kind {
    std::string name;
    std::function<void()> write;
    bool kept = true;  // every block with lines has its sums kept after it
  };
  const std::vector<Kind> kinds = {
      {"a hand-entered line", [&] { by_hand = enter(a, "2026-02-03", -1250, "Corner Cafe"); }},
      {"a partner's lines, written with the line triggers aside",
       [&] {
         ASSERT_TRUE(fin_db::outbox::set_sync_applying(*db, true));
         const std::string ga = gid(a);
         std::string aside;
         auto r = fin_db::with_partner_lines(*db, 20, [&]() -> tl::expected<void, DbError> {
           aside = q("SELECT count(*) FROM sqlite_master WHERE name = 'txn_block_unkept_ins'");
           sync_apply::NewLines fresh(*db);
           for (int seq = 1; seq <= 20; ++seq) {
             FieldValues f{
                 {"account", ga}, {"day", "2026-01-05"}, {"cents", -100 * seq}, {"payee", "SHOP"}};
             const std::string g = "d:" + ga + "|9|" + std::to_string(seq);
             MARLOW_ASSIGN_OR_RETURN(const auto taken, fresh.take(g, f));
             if (taken == sync_apply::NewLines::Taken::no)
               MARLOW_TRY(sync_apply::sync_create(*db, "txn", g, f, true));
           }
           return fresh.write();
         });
         ASSERT_TRUE(r) << r.error().text();
         EXPECT_EQ(aside, "0");
         ASSERT_TRUE(fin_db::outbox::set_sync_applying(*db, false));
       }},
      {"a statement larger than the books, with the indexes aside",
       [&] {
         std::vector<NewTxn> rows;
         for (int i = 0; i < 60; ++i)
           rows.push_back(row(b, "2026-03-01", -10 - i, "SHOP " + std::to_string(i)));
         ASSERT_TRUE(fin_db::imports::import_batch(*db, rows));
       }},
      {"a statement, one of its lines taking over the hand-entered one",
       [&] {
         const std::vector<NewTxn> rows = {row(a, "2026-02-04", -1250, "CORNER CAFE 0042"),
                                           row(a, "2026-02-05", -300, "BAKERY")};
         ASSERT_TRUE(fin_db::imports::import_batch(*db, rows));
       }},
      {"an amount changed by a partner",
       [&] { in_tx([&] { return sync_apply::sync_set(*db, "txn", 1030, "cents", Json(-777)); }); }},
      {"a line moved to another account by a partner",
       [&] {
         in_tx([&] { return sync_apply::sync_set(*db, "txn", 5, "account", Json(gid(b))); });
       }},
      {"a partner's new line",
       [&] {
         in_tx([&]() -> tl::expected<void, DbError> {
           MARLOW_ASSIGN_OR_RETURN(
               auto id, sync_apply::sync_create(
                            *db, "txn", "t:p1",
                            {{"account", gid(b)}, {"day", "2026-01-07"}, {"cents", -4200}}));
           partner = id.value_or(0);
           return {};
         });
       }},
      {"a partner's line deleted",
       [&] { in_tx([&] { return sync_apply::sync_delete(*db, "txn", partner); }); }},
      {"lines deleted into the trash",
       [&] {
         const std::vector<std::int64_t> ids = {2101, by_hand};
         ASSERT_TRUE(fin_db::trash::delete_txns(*db, ids, "2026-02-10"));
       }},
      {"a line restored from the trash",
       [&] { ASSERT_TRUE(fin_db::trash::restore_txn(*db, 2101)); }},
      {"bank feed lines added",
       [&] {
         const std::vector<bank::BankTxn> feed = {
             {"x1", "item", AccountId{a}, d("2026-02-11"), -5000, "GROCER", "", {}, false, {}},
             {"x2", "item", AccountId{b}, d("2026-02-12"), 9000, "PAYROLL", "", {}, false, {}}};
         ASSERT_TRUE(fin_db::bank::apply_bank_changes(*db, feed, {}));
       }},
      {"a bank feed line changed and another removed",
       [&] {
         const std::vector<bank::BankTxn> feed = {
             {"x1", "item", AccountId{a}, d("2026-02-11"), -5100, "GROCER", "", {}, false, {}}};
         const std::vector<std::string> removed = {"x2"};
         ASSERT_TRUE(fin_db::bank::apply_bank_changes(*db, feed, removed));
       }},
      {"a line hidden",
       [&] { in_tx([&] { return fin_db::flags::set_txn_hidden(*db, 5, true); }); }},
      {"a line split",
       [&] {
         const std::vector<ledger::SidedSplit> parts = {{"Food", ledger::Money(-500), {}},
                                                        {"Home", ledger::Money(-277), {}}};
         in_tx([&] { return fin_db::splits::set_sided_splits(*db, 1030, parts); });
       }},
      {"an opening balance",
       [&] { in_tx([&] { return fin_db::accounts::set_opening(*db, AccountId{b}, 12345); }); }},
      {"a category merged",
       [&] { ASSERT_TRUE(fin_db::accounts::merge_category(*db, "Food", "Groceries")); }},
      {"a change rolled back",
       [&] {
         auto r = db->in_transaction([&]() -> tl::expected<void, DbError> {
           MARLOW_TRY(fin_db::manual::add_manual_txn(*db, row(a, "2026-02-20", -999, "GONE")));
           MARLOW_TRY(detail::exec(raw(), "UPDATE txn SET cents = cents * 3 WHERE id = 2100"));
           return tl::unexpected(DbError::invalid("taken back"));
         });
         ASSERT_FALSE(r);
       }},
      {"a part of a change rolled back, the rest kept",
       [&] {
         in_tx([&]() -> tl::expected<void, DbError> {
           MARLOW_TRY(fin_db::manual::add_manual_txn(*db, row(b, "2026-02-21", -31, "KEPT")));
           const auto inner = db->in_transaction([&]() -> tl::expected<void, DbError> {
             MARLOW_TRY(fin_db::manual::add_manual_txn(*db, row(a, "2026-02-22", -999, "GONE")));
             MARLOW_TRY(detail::exec(raw(), "UPDATE txn SET cents = 1 WHERE id = 2100"));
             return tl::unexpected(DbError::invalid("taken back"));
           });
           EXPECT_FALSE(inner);
           return {};
         });
       }},
      {"a line changed outside a transaction",
       [&] { sql("UPDATE txn SET cents = cents - 1 WHERE id = 2100"); }, false},
      {"the writer's next change", [&] { enter(b, "2026-02-23", -5, "NEXT"); }},
      {"another connection's change",
       [&] {
         another(
             "UPDATE txn SET cents = cents + 11 WHERE id = 1030; INSERT INTO txn(account_id, day, "
             "week_key, month_key, quarter_key, year_key, cents) VALUES (2, '2026-02-24', 'w', "
             "'m', 'q', 'y', 77)");
       },
       false},
      {"the writer's change after it", [&] { enter(a, "2026-02-25", -6, "AFTER"); }},
      // Writes of another connection that run no delete trigger for the line they take away, or
      // name no column of the update trigger's; each is followed by the writer's next change.
      {"another connection's INSERT OR REPLACE of a line's household id",
       [&] {
         another(
             "INSERT OR REPLACE INTO txn(account_id, day, week_key, month_key, quarter_key, "
             "year_key, cents, gid) SELECT account_id, day, week_key, month_key, quarter_key, "
             "year_key, 1, gid FROM txn WHERE id = 1030");
       },
       false},
      {"another connection's REPLACE of a line's statement key",
       [&] {
         another(
             "REPLACE INTO txn(account_id, day, week_key, month_key, quarter_key, year_key, "
             "cents, dedupe_key) VALUES (2, '2026-02-26', 'w', 'm', 'q', 'y', 3, 'k6')");
       },
       false},
      {"another connection's REPLACE of a key that makes another line's household id",
       [&] {
         another(fmt::format(
             "REPLACE INTO txn(account_id, day, week_key, month_key, quarter_key, year_key, "
             "cents, dedupe_key) VALUES ({}, '2026-02-26', 'w', 'm', 'q', 'y', 4, '{}|k9')",
             a, a));
       },
       false},
      {"another connection's UPDATE OR REPLACE of a line's feed id",
       [&] {
         another(
             "UPDATE OR REPLACE txn SET external_id = 'e7' WHERE id = (SELECT max(id) FROM txn)");
       },
       false},
      {"another connection's UPDATE OR REPLACE of a line's household id",
       [&] {
         another(
             "UPDATE OR REPLACE txn SET gid = (SELECT gid FROM txn WHERE id = 1031) WHERE id = "
             "(SELECT max(id) FROM txn)");
       },
       false},
      {"another connection's INSERT OR REPLACE of a line's id, in another account and amount",
       [&] {
         another(
             fmt::format("INSERT OR REPLACE INTO txn(id, account_id, day, week_key, "
                         "month_key, quarter_key, year_key, cents) VALUES (5, {}, "
                         "'2026-01-05', 'w', 'm', 'q', 'y', 505)",
                         b));
       },
       false},
      {"another connection's UPDATE OR REPLACE onto a line's id",
       [&] { another("UPDATE OR REPLACE txn SET id = 5 WHERE id = (SELECT max(id) FROM txn)"); },
       false},
      {"another connection's UPDATE of a line's rowid",
       [&] { another("UPDATE txn SET rowid = 1500 WHERE id = 5"); }, false},
      {"another connection's UPDATE of a line's oid and _rowid_",
       [&] {
         another(
             "UPDATE txn SET \"OID\" = 5 WHERE id = 1500; UPDATE txn SET _rowid_ = 1600 WHERE "
             "id = 2100");
       },
       false},
      {"another connection's upsert moving a line by its rowid",
       [&] {
         another(
             "INSERT INTO txn(account_id, day, week_key, month_key, quarter_key, year_key, cents, "
             "gid) SELECT account_id, day, week_key, month_key, quarter_key, year_key, cents, gid "
             "FROM txn WHERE id = 2101 ON CONFLICT(gid) DO UPDATE SET rowid = 8");
       },
       false},
      {"another connection's change of a line's account, amount and hidden mark by its rowid",
       [&] {
         another(fmt::format(
             "UPDATE txn SET account_id = {}, cents = -cents, hidden = 1 WHERE rowid = 8", a));
       },
       false},
      {"another connection's REPLACE of an account, its lines deleted with it",
       [&] {
         another(fmt::format(
             "INSERT OR REPLACE INTO account(id, name, kind) VALUES ({}, 'B again', 'checking')",
             b));
       },
       false},
      {"another connection's amounts and accounts that are no whole numbers, refused",
       [&] {
         for (const char* write :
              {"UPDATE txn SET cents = 0.5 WHERE id = 5",
               "UPDATE txn SET cents = '12.5' WHERE id = 5",
               "PRAGMA foreign_keys = OFF; UPDATE txn SET account_id = 'A' WHERE id = 5",
               "INSERT INTO txn(account_id, day, week_key, month_key, quarter_key, year_key, "
               "cents) VALUES (1, '2026-02-27', 'w', 'm', 'q', 'y', 1e30)"}) {
           SCOPED_TRACE(write);
           auto conn = raw_store(others, kKey, std::nullopt);
           EXPECT_EQ(exec(conn.get(), write), "A line's amount and account must be whole numbers.");
         }
       }},
      {"the writer's own REPLACE of a line's key and change of a line's rowid",
       [&] {
         in_tx(
             [&] { return detail::exec(raw(), "UPDATE txn SET dedupe_key = 'k8' WHERE id = 8"); });
         ASSERT_EQ(unkept(), "0");
         (void)answered(*db);  // a read, after which no block of the writer's is marked
         in_tx([&] {
           return detail::exec(
               raw(),
               "REPLACE INTO txn(account_id, day, week_key, month_key, quarter_key, year_key, "
               "cents, dedupe_key) VALUES (1, '2026-02-27', 'w', 'm', 'q', 'y', 9, 'k8'); "
               "UPDATE txn SET rowid = 3500 WHERE id = 1600");
         });
       }},
      {"an account deleted with its lines",
       [&] {
         in_tx([&] {
           return detail::run(raw(), "DELETE FROM account WHERE id = ?1", b).map([](std::int64_t) {
           });
         });
       }},
      {"the writer closed and the books opened again",
       [&] {
         db.reset();
         auto opened = Db::open_encrypted(dir / "marlow.db", kKey);
         ASSERT_TRUE(opened) << opened.error().text();
         db.emplace(std::move(*opened));
       }},
      {"the books erased and begun again",
       [&] {
         ASSERT_TRUE(db->erase_personal_data({}));
         in_tx([&]() -> tl::expected<void, DbError> {
           MARLOW_ASSIGN_OR_RETURN(
               auto again, fin_db::accounts::add_account(*db, "A again", "checking", std::nullopt,
                                                         std::nullopt));
           return fin_db::manual::add_manual_txn(*db, row(again.value, "2026-03-01", -8, "NEW"))
               .map([](std::int64_t) {});
         });
       }},
  };
  EXPECT_EQ(answered(*reader), summed(detail::DbAccess::conn(*reader)));
  const auto holds = [&](bool kept) {
    const std::string want = summed(raw());
    EXPECT_EQ(answered(*reader), want) << "reader";
    EXPECT_EQ(answered(*db), want) << "writer";
    EXPECT_EQ(untrue(), "0");
    if (kept) {
      EXPECT_EQ(unkept(), "0");
    }
  };
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    kind.write();
    holds(kind.kept);
    if (!kind.kept) {
      SCOPED_TRACE("the writer's next change");
      enter(a, "2026-02-28", -7, "NEXT");
      holds(true);
    }
  }
}

// A reader inside its read transaction answers the sums of the commit it reads while the writer
// commits more; once that transaction ends it answers the writer's.
TEST_F(KeptSumsTest, AReaderAnswersTheCommitItReads) {
  sqlite3* reading = detail::DbAccess::conn(*reader);
  const std::string before = summed(raw());
  std::string inside;
  std::string inside_summed;
  auto read = reader->in_transaction([&]() -> tl::expected<void, DbError> {
    EXPECT_EQ(answered(*reader), before);
    enter(a, "2026-02-03", -1250, "Corner Cafe");
    inside = answered(*reader);
    inside_summed = summed(reading);
    return {};
  });
  ASSERT_TRUE(read);
  EXPECT_EQ(inside, before);
  EXPECT_EQ(inside_summed, before);
  const std::string after = summed(raw());
  ASSERT_NE(after, before);
  EXPECT_EQ(answered(*reader), after);
}

// Books whose kept sums were guarded by other triggers than these (an earlier build's, which let
// some writes past, or ones another program dropped or changed) have none of them trusted at the
// next opening, which makes the triggers these again; the earlier form's one mark for all blocks
// and its triggers go. Each case starts from books with every block kept and the sums of block 0
// then made 1,000,000 too low for account A, which only an answer from them shows.
TEST_F(KeptSumsTest, AnOpeningTrustsNoSumsKeptUnderOtherTriggers) {
  const fs::path path = dir / "marlow.db";
  const std::string later =
      "DROP TRIGGER txn_block_unkept_replaced; DROP TRIGGER txn_block_unkept_retaken; DROP "
      "TRIGGER txn_whole_amount_ins; DROP TRIGGER txn_whole_amount_upd; ";
  struct Case {
    std::string name;
    std::string sql;
    bool kept;
  };
  const std::vector<Case> cases = {
      {"the triggers as they are made", "", true},
      {"the earlier one mark for all blocks, with its triggers",
       later +
           "DROP TRIGGER txn_block_unkept_ins; DROP TRIGGER txn_block_unkept_del; DROP TRIGGER "
           "txn_block_unkept_upd; CREATE TABLE account_block_sum_true (k INTEGER PRIMARY KEY "
           "CHECK (k = 1)) WITHOUT ROWID; INSERT INTO account_block_sum_true VALUES (1); CREATE "
           "TRIGGER txn_sums_stale_ins AFTER INSERT ON txn BEGIN DELETE FROM "
           "account_block_sum_true; END;",
       false},
      {"the earlier update trigger, which fires on the columns it names",
       later +
           "DROP TRIGGER txn_block_unkept_upd; CREATE TRIGGER txn_block_unkept_upd AFTER UPDATE "
           "OF id, account_id, cents ON txn\nBEGIN DELETE FROM account_block_kept WHERE block IN "
           "(OLD.id >> 10, NEW.id >> 10); END;",
       false},
      {"a trigger another program dropped", "DROP TRIGGER txn_block_unkept_del;", false},
      {"a trigger another program changed",
       "DROP TRIGGER txn_block_unkept_retaken; CREATE TRIGGER txn_block_unkept_retaken BEFORE "
       "UPDATE OF gid ON txn BEGIN SELECT 1; END;",
       false},
  };
  const auto triggers = [](sqlite3* conn) {
    return rows(conn,
                "SELECT group_concat(sql, char(10)) FROM (SELECT sql FROM sqlite_master WHERE "
                "type = 'trigger' AND (name LIKE 'txn_block%' OR name LIKE 'txn_whole%' OR name "
                "LIKE 'txn_sums%') ORDER BY name)");
  };
  const std::string made = triggers(raw());
  reader.reset();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    enter(a, "2026-02-03", -1, "KEEP");  // its commit keeps every block
    ASSERT_EQ(unkept(), "0");
    const std::string want = summed(raw());
    const std::string lowered = summed(raw(), -1000000);
    db.reset();
    {
      auto conn = raw_store(path, kKey, std::nullopt);
      ASSERT_EQ(exec(conn.get(), ("UPDATE account_block_sum SET lo = lo - 1000000 WHERE block = "
                                  "0 AND account_id = 1; " +
                                  c.sql)
                                     .c_str()),
                "");
    }
    auto store = Db::open_encrypted(path, kKey);
    ASSERT_TRUE(store) << store.error().text();
    db.emplace(std::move(*store));
    EXPECT_EQ(triggers(raw()), made);
    EXPECT_EQ(q("SELECT count(*) FROM sqlite_master WHERE name = 'account_block_sum_true'"), "0");
    open_reader();
    EXPECT_EQ(answered(*reader), c.kept ? lowered : want);
    reader.reset();
    // Sums still kept are put back for the next case; the others are stored again by then.
    if (c.kept) {
      sql("UPDATE account_block_sum SET lo = lo + 1000000 WHERE block = 0 AND account_id = 1");
    }
  }
}

}  // namespace
}  // namespace fin_db::testing

// Accounts with balances and flags; categories found, added, renamed and merged by name.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "fin_db/accounts.hpp"
#include "fin_db/lines.hpp"
#include "fin_db/splits.hpp"
#include "fin_db/sync_apply.hpp"
#include "ledger_fixture.hpp"

namespace fin_db::testing {
namespace {

using ledger::AccountId;
using ledger::Money;

// Turns a result into one string, so a table of cases can compare success and failure with a
// single EXPECT_EQ. An error gives its text, a void success gives "ok", and another value is
// formatted: a merge that moved three things reads "3".
template <class T>
std::string outcome(const tl::expected<T, DbError>& r) {
  if (!r) return r.error().text();
  // Has to be decided at compile time: for a void result there is no value to dereference, so the
  // formatting branch must not be instantiated.
  if constexpr (std::is_void_v<T>) {
    return "ok";
  } else {
    return fmt::format("{}", *r);
  }
}

using AccountsTest = LedgerTest;

// Covers the two ways to get an account: adding one outright, and looking it up by name with a
// fallback to adding. The lookup compares names exactly, including case, and its kind argument
// matters only when a new row is made.
TEST_F(AccountsTest, AddAndFindByExactName) {
  auto added =
      fin_db::accounts::add_account(*db, "Checking", "checking", "First Bank", std::nullopt);
  ASSERT_TRUE(added) << added.error().text();
  EXPECT_EQ(q("SELECT name, kind, institution, last4, closed FROM account"),
            "Checking|checking|First Bank|NULL|0");
  EXPECT_EQ(q("SELECT gid LIKE 'a:%' FROM account"), "1");

  sql("UPDATE account SET closed=1");
  // The kind passed here differs from the stored one on purpose. The rows read further down still
  // say "checking", so a match leaves the account's kind alone.
  auto again = fin_db::accounts::find_or_add_account(*db, "Checking", "savings");
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *added);  // a closed account is found too
  // Differing only in case, this name misses the first account and creates a second, which takes
  // the kind "savings" and a NULL institution.
  auto other_case = fin_db::accounts::find_or_add_account(*db, "checking", "savings");
  ASSERT_TRUE(other_case);
  EXPECT_NE(*other_case, *added);
  EXPECT_EQ(q("SELECT id, name, kind, institution FROM account ORDER BY id"),
            fmt::format("{}|Checking|checking|First Bank\n{}|checking|savings|NULL", added->value,
                        other_case->value));

  // The kind is the schema's to check.
  auto bad = fin_db::accounts::add_account(*db, "Odd", "piggy bank", std::nullopt, std::nullopt);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().kind(), DbError::Kind::Sqlite);
}

// Checks that a balance is the opening amount plus the account's lines whatever their flags or
// category, and that closed accounts are left out of both the balances and the openings.
TEST_F(AccountsTest, BalancesCountEveryLineOfOpenAccounts) {
  const std::int64_t a = account("Checking");
  const std::int64_t empty = account("Savings");
  const std::int64_t closed = account("Old");
  sql("UPDATE account SET opening_cents=100000 WHERE name IN ('Checking','Savings')");
  sql("UPDATE account SET closed=1 WHERE name='Old'");
  set(add(a, "2026-01-02", -2500), "hidden=1");
  set(add(a, "2026-01-03", -500), "netted=1, refund=1, pending=1, private=1");
  add(a, "2026-01-04", 1000, "Transfer");
  add(closed, "2026-01-04", 1000);

  auto got = fin_db::accounts::accounts(*db);
  ASSERT_TRUE(got) << got.error().text();
  // Checking: 100000 - 2500 - 500 + 1000 = 98000, so the hidden line, the netted, pending and
  // private refund, and the transfer all count. Savings has no lines and still appears, with its
  // opening amount alone.
  EXPECT_EQ(*got, (std::vector<ledger::Account>{
                      {AccountId{a}, "Checking", "checking", Money(98000)},
                      {AccountId{empty}, "Savings", "checking", Money(100000)}}));
  auto openings = fin_db::accounts::openings(*db);
  ASSERT_TRUE(openings);
  EXPECT_EQ(*openings, (std::vector<std::pair<AccountId, std::int64_t>>{
                           {AccountId{a}, 100000}, {AccountId{empty}, 100000}}));

  EXPECT_EQ(outcome(fin_db::accounts::set_opening(*db, AccountId{empty}, -5)), "ok");
  EXPECT_EQ(q("SELECT opening_cents FROM account WHERE name='Savings'"), "-5");
  // An unknown id is reported as an error, so a caller can tell it from an opening that was
  // stored.
  EXPECT_EQ(outcome(fin_db::accounts::set_opening(*db, AccountId{999}, 1)),
            "database error: Query returned no rows");
}

// The balances are kept between calls and follow every change to the lines since: each step
// below changes the books and then the balances must be what a plain sum of every line says.
TEST_F(AccountsTest, BalancesFollowEveryChangeSinceTheLastCall) {
  // The steps below name accounts 1 and 2 literally in their SQL, so A and B must be the first two
  // accounts made in this store.
  const std::int64_t a = account("A");
  const std::int64_t b = account("B");
  const std::string others = (dir / "marlow.db").string();
  // The reference answer, summed afresh from the lines by plain SQL. coalesce is needed because
  // sum over no rows is NULL, which would turn the whole balance into NULL for an account without
  // lines.
  auto expected = [&] {
    return q(
        "SELECT a.id || ':' || (a.opening_cents + coalesce((SELECT sum(cents) FROM txn t "
        "WHERE t.account_id = a.id), 0)) FROM account a WHERE a.closed = 0 ORDER BY a.id");
  };
  // Formats the balances as id:balance, one per line, exactly like the reference query. An error
  // comes back as its text, so it shows up as a mismatch instead of being lost.
  auto answered = [&] {
    auto got = fin_db::accounts::accounts(*db);
    if (!got) return got.error().text();
    std::string out;
    for (const auto& row : *got)
      out += fmt::format("{}{}:{}", out.empty() ? "" : "\n", row.id.value, row.balance.cents());
    return out;
  };
  // Takes the id from the caller because the id decides which block of kept sums a line falls in.
  // The day and the key columns are filler that the balances don't depend on.
  auto insert = [&](std::int64_t id, std::int64_t account_id, std::int64_t cents) {
    return fmt::format(
        "INSERT INTO txn(id, account_id, day, week_key, month_key, quarter_key, year_key, cents) "
        "VALUES ({}, {}, '2026-01-05', 'w', 'm', 'q', 'y', {})",
        id, account_id, cents);
  };
  struct Step {
    std::string name;
    std::function<void()> change;
  };
  // The order matters: each step works on the books the one before left, and several refer to
  // lines inserted earlier, such as 1030 and 2101. A new step belongs where the ids it uses still
  // exist.
  const std::vector<Step> steps = {
      {"lines in several blocks",
       [&] {
         // Blocks span 1,024 ids, so 5 falls in block 0, 1030 in block 1, and 2100 and 2101 in
         // block 2. The lines come to -310 for A and 700 for B. Block 2 holds lines of both
         // accounts.
         for (const auto& [id, acct, cents] :
              {std::tuple{5, a, -100}, {1030, a, -250}, {2100, b, 700}, {2101, a, 40}})
           sql(insert(id, acct, cents).c_str());
       }},
      {"an amount changed", [&] { sql("UPDATE txn SET cents = -999 WHERE id = 1030"); }},
      {"a line moved to another account",
       [&] { sql("UPDATE txn SET account_id = 2 WHERE id = 5"); }},
      {"a line deleted", [&] { sql("DELETE FROM txn WHERE id = 2101"); }},
      {"an opening balance", [&] { sql("UPDATE account SET opening_cents = 12 WHERE id = 1"); }},
      {"a transaction read inside, then rolled back",
       [&] {
         // Reading inside the transaction gives the kept sums a chance to take in uncommitted
         // lines. A stands at 12 - 999 = -987 before, reads 12 + 1 + 5000 = 5013 inside, and must
         // be back at -987 when the loop checks after the rollback.
         sql("BEGIN");
         sql(insert(3000, a, 5000).c_str());
         sql("UPDATE txn SET cents = 1 WHERE id = 1030");
         EXPECT_EQ(answered(), expected());
         sql("ROLLBACK");
       }},
      {"a savepoint read inside, then rolled back",
       [&] {
         sql("BEGIN");
         sql(insert(3001, b, 60).c_str());
         // The savepoint splits the work: B is up by 130 when first read. Rolling back to it drops
         // the 70 but keeps the 60, which the commit then makes permanent, so the sums must follow
         // a partial undo as well as a full one.
         sql("SAVEPOINT s");
         sql(insert(3002, b, 70).c_str());
         EXPECT_EQ(answered(), expected());
         sql("ROLLBACK TO s");
         EXPECT_EQ(answered(), expected());
         sql("COMMIT");
       }},
      {"another connection wrote",
       [&] {
         // Writes through a separate connection, so nothing held in memory by the fixture's store
         // is told of the line. ASSERT_EQ returns from this lambda alone; the loop still runs its
         // comparison afterwards.
         auto conn = raw_store(others, kKey, std::nullopt);
         ASSERT_EQ(exec(conn.get(), insert(4000, a, 333).c_str()), "");
       }},
      {"an account deleted with its lines, its id given again",
       [&] {
         // Reusing id 1 is the point of this step: sums kept under that id belong to the deleted
         // account, and the new one must show just its own line of 9.
         sql("DELETE FROM account WHERE id = 1");
         sql("INSERT INTO account(id, name, kind) VALUES (1, 'A again', 'checking')");
         sql(insert(4001, a, 9).c_str());
       }},
  };
  // Asking before there are any lines also means the first step already has an earlier answer to
  // go stale.
  EXPECT_EQ(answered(), expected());  // the first call, with no lines
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    // The change and the check stay paired, so a stale balance is reported under the step that
    // caused it, by way of the trace.
    step.change();
    EXPECT_EQ(answered(), expected());
  }
}

// The sums a writer added up are kept in the store and read at the next start, by the writer
// and by readers, block by block, unless the block's lines changed since. Each case starts from
// books whose kept sums were stored and then made 1,000,000 too high for account A's lines of
// ids 1 to 1,023: only an answer from them shows it.
TEST_F(AccountsTest, KeptSumsServeTheNextStartUntilTheLinesChange) {
  const fs::path path = dir / "marlow.db";
  const fs::path snap = dir / "snap.db";
  // Asks for balances the way the application does, so on a writer this call also stores the sums
  // it added up. That side effect is relied on below, both to set up each case and inside the
  // snapshot case.
  auto balances = [](const Db& store) {
    auto got = fin_db::accounts::accounts(store);
    if (!got) return got.error().text();
    std::string out;
    for (const auto& row : *got)
      out += fmt::format("{}{}:{}", out.empty() ? "" : " ", row.name, row.balance.cents());
    return out;
  };
  // What the lines add up to, read past every kept figure.
  auto summed = [](sqlite3* conn) {
    return rows(conn,
                "SELECT group_concat(name || ':' || b, ' ') FROM (SELECT a.name, a.opening_cents "
                "+ coalesce((SELECT sum(cents) FROM txn t WHERE t.account_id = a.id), 0) AS b "
                "FROM account a WHERE a.closed = 0 ORDER BY a.id)");
  };
  // Opens the store as a writer for the length of the body and closes it on return, which makes
  // each use a fresh start. If the open fails, the assertion leaves this helper and the body is
  // not run.
  auto with_store = [&](const std::function<void(Db&)>& body) {
    auto store = Db::open_encrypted(path, kKey);
    ASSERT_TRUE(store) << store.error().text();
    body(*store);
  };
  // SQL of another connection to the store.
  auto another = [&](const char* text) {
    // The connection is closed when the lambda ends, before any store is opened again to read the
    // result.
    auto conn = raw_store(path, kKey, std::nullopt);
    ASSERT_EQ(exec(conn.get(), text), "");
  };
  struct Case {
    std::string name;
    std::function<void()> change;
    bool kept;  // the kept sums still stand for the lines
  };
  // The flag says whether block 0, the one made wrong, should survive the change. True expects A
  // to come out 1,000,000 too high; false expects the plain sum.
  const std::vector<Case> cases = {
      {"nothing changed", [] {}, true},
      {"another connection added a line among them",
       [&] {
         // Id 4 falls in block 0. The line belongs to B, yet A's sum for that block must go too,
         // since a block is kept or dropped as a whole: the answer is A:159 B:117.
         another(
             "INSERT INTO txn(id, account_id, day, week_key, month_key, quarter_key, "
             "year_key, cents) VALUES (4, 2, '2026-02-01', 'w', 'm', 'q', 'y', 77)");
       },
       false},
      {"another connection added a line past them",
       [&] {
         // With no id given, the line gets the one after 5000 and lands in block 4. Block 4 has to
         // be added up again while block 0 still stands, so A reads 1,000,000 + 159 + 77 =
         // 1000236.
         another(
             "INSERT INTO txn(account_id, day, week_key, month_key, quarter_key, year_key, "
             "cents) VALUES (1, '2026-02-01', 'w', 'm', 'q', 'y', 77)");
       },
       true},
      {"another connection moved a line",
       [&] { another("UPDATE txn SET account_id = 2 WHERE id = 1"); }, false},
      {"the books erased, an account of the same id made again",
       [&] {
         // The new account takes id 1 again. A sum left behind by the erasure would show up as its
         // balance, though it has no lines at all.
         with_store([](Db& store) {
           ASSERT_TRUE(store.erase_personal_data({}));
           ASSERT_EQ(exec(detail::DbAccess::conn(store),
                          "INSERT INTO account(id, name, kind) VALUES (1, 'A', 'checking')"),
                     "");
         });
       },
       false},
      {"sync reset, which leaves the lines",
       [&] { with_store([](Db& store) { ASSERT_TRUE(fin_db::sync_apply::sync_reset(store)); }); },
       true},
      {"a snapshot restored over books changed since",
       [&] {
         with_store([&](Db& store) {
           std::string copy;
           ASSERT_TRUE(store.snapshot([&](std::string_view piece) {
             copy += piece;
             return tl::expected<void, std::string>();
           }));
           write_file(snap, copy);
           ASSERT_EQ(exec(detail::DbAccess::conn(store), "DELETE FROM txn WHERE id = 2"), "");
           ASSERT_NE(balances(store), "");  // the writer stores the sums of its lines
         });
         // Runs after the helper has closed the store, so the file is not replaced underneath an
         // open connection.
         fs::copy_file(snap, path, fs::copy_options::overwrite_existing);
       },
       true},
      {"a line written past the triggers, then an upgrade",
       [&] {
         another(
             "DROP TRIGGER txn_block_unkept_upd; UPDATE txn SET cents = 5 WHERE id = 3; "
             "PRAGMA user_version = 28");
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The fixture's store must be closed before its files are removed. The -wal and -shm files go
    // as well, because a log left from the previous case doesn't belong to the new database.
    db.reset();
    for (const char* name : {"marlow.db", "marlow.db-wal", "marlow.db-shm", "snap.db"})
      fs::remove(dir / name);
    std::string lifted;
    with_store([&](Db& store) {
      sqlite3* conn = detail::DbAccess::conn(store);
      ASSERT_EQ(exec(conn,
                     "INSERT INTO account(id, name, kind) VALUES (1, 'A', 'checking'), "
                     "(2, 'B', 'checking'); "
                     "INSERT INTO txn(id, account_id, day, week_key, month_key, quarter_key, "
                     "year_key, cents) VALUES (1, 1, 'd', 'w', 'm', 'q', 'y', -100), "
                     "(2, 1, 'd', 'w', 'm', 'q', 'y', 250), (3, 2, 'd', 'w', 'm', 'q', 'y', 40), "
                     "(5000, 1, 'd', 'w', 'm', 'q', 'y', 9)"),
                "");
      ASSERT_EQ(balances(store), "A:159 B:40");
    });
    {
      auto conn = raw_store(path, kKey, std::nullopt);
      // Changes the stored sum without touching a line, so the block still counts as kept. From
      // here on, an answer read from it differs from one added up from the lines.
      ASSERT_EQ(exec(conn.get(),
                     "UPDATE account_block_sum SET lo = lo + 1000000 WHERE block = 0 AND "
                     "account_id = 1"),
                "");
      lifted = rows(conn.get(), "SELECT group_concat(block) FROM account_block_kept");
    }
    // Confirms that both blocks were stored before the change is made. Otherwise a case expecting
    // the plain sum could pass without any kept figure to reject.
    ASSERT_EQ(lifted, "0,4");
    c.change();
    // Opens a writer first, which gives an upgrade its chance to run, and then a reader from it.
    // The writer is local to the lambda and is gone by the time the reader is asked.
    auto reader = Db::open_encrypted(path, kKey).and_then([](Db store) {
      return store.reader_opener().open();
    });
    ASSERT_TRUE(reader) << reader.error().text();
    std::string want = summed(detail::DbAccess::conn(*reader));
    if (c.kept) {
      // Rewrites just A's number: the +2 skips "A:" and the search for a space finds where the
      // number ends. "A:159 B:40" becomes "A:1000159 B:40". This relies on B following A, which
      // holds in the cases marked as kept.
      const auto at = want.find("A:");
      const auto end = want.find(' ', at);
      const auto a = std::stoll(want.substr(at + 2, end - at - 2));
      want.replace(at + 2, end - at - 2, std::to_string(a + 1000000));
    }
    // The reader is compared before the writers below, whose own call could store fresh sums and
    // hide a reader that trusted stale ones.
    EXPECT_EQ(balances(*reader), want) << "reader";
    with_store([&](Db& store) { EXPECT_EQ(balances(store), want) << "writer"; });
    // A writer that added the lines up stored them: the next start reads the same.
    with_store([&](Db& store) { EXPECT_EQ(balances(store), want) << "writer again"; });
  }
}

// A writer that changed lines but never asked for the sums (the page asks on readers) adds them
// up when it closes, so the next start reads them rather than every line.
TEST_F(AccountsTest, AWriterThatNeverAskedStoresTheSumsWhenItCloses) {
  // No balance is asked for anywhere in this test, so sums found in the file afterwards can't have
  // come from such a call.
  const fs::path path = dir / "marlow.db";
  db.reset();
  for (const char* name : {"marlow.db", "marlow.db-wal", "marlow.db-shm"}) fs::remove(dir / name);
  {
    auto store = Db::open_encrypted(path, kKey);
    ASSERT_TRUE(store) << store.error().text();
    ASSERT_EQ(exec(detail::DbAccess::conn(*store),
                   "INSERT INTO account(id, name, kind) VALUES (1, 'A', 'checking'); "
                   "INSERT INTO txn(account_id, day, week_key, month_key, quarter_key, year_key, "
                   "cents) VALUES (1, 'd', 'w', 'm', 'q', 'y', -100), (1, 'd', 'w', 'm', 'q', "
                   "'y', 250)"),
              "");
  }
  auto conn = raw_store(path, kKey, std::nullopt);
  // Read only after the inner scope has destroyed the store. The two lines get ids 1 and 2, hence
  // the single block 0, and -100 + 250 gives the 150 checked next.
  EXPECT_EQ(rows(conn.get(), "SELECT group_concat(block) FROM account_block_kept"), "0");
  EXPECT_EQ(rows(conn.get(), "SELECT account_id || ':' || lo FROM account_block_sum"), "1:150");
}

// An account is listed when it has a non-empty institution: B's empty string and C's NULL both
// count as none. Unlike the balances, this map keeps closed accounts, which is why D is closed
// before the call.
TEST_F(AccountsTest, Institutions) {
  auto a = fin_db::accounts::add_account(*db, "A", "checking", "First Bank", "1234");
  ASSERT_TRUE(a);
  ASSERT_TRUE(fin_db::accounts::add_account(*db, "B", "checking", "", std::nullopt));
  ASSERT_TRUE(fin_db::accounts::add_account(*db, "C", "checking", std::nullopt, std::nullopt));
  auto d = fin_db::accounts::add_account(*db, "D", "credit", "Card Co", std::nullopt);
  ASSERT_TRUE(d);
  sql("UPDATE account SET closed=1 WHERE name='D'");
  auto got = fin_db::accounts::account_institutions(*db);
  ASSERT_TRUE(got);
  EXPECT_EQ(*got,
            (std::map<std::int64_t, std::string>{{a->value, "First Bank"}, {d->value, "Card Co"}}));
}

// The setting has three states: true, false and not set. Reading it for an unknown account
// succeeds with no value, the same as not set, whereas writing it for one is an error.
TEST_F(AccountsTest, AmountsReversed) {
  const AccountId a{account("A")};
  const AccountId b{account("B")};
  const AccountId c{account("C")};
  sql("UPDATE account SET closed=1 WHERE name='C'");
  auto never = fin_db::accounts::account_amounts_reversed(*db, a);
  ASSERT_TRUE(never);
  EXPECT_EQ(*never, std::nullopt);
  auto missing = fin_db::accounts::account_amounts_reversed(*db, AccountId{999});
  ASSERT_TRUE(missing);
  EXPECT_EQ(*missing, std::nullopt);

  ASSERT_TRUE(fin_db::accounts::set_amounts_reversed(*db, a, true));
  ASSERT_TRUE(fin_db::accounts::set_amounts_reversed(*db, b, false));
  ASSERT_TRUE(fin_db::accounts::set_amounts_reversed(*db, c, true));
  sql("UPDATE account SET amounts_reversed=7 WHERE name='A'");  // any non-zero reads as true
  auto all = fin_db::accounts::amounts_reversed(*db);
  ASSERT_TRUE(all);
  // C is set but closed, so the list leaves it out; the single read that follows still returns its
  // value.
  EXPECT_EQ(*all, (std::vector<std::pair<AccountId, std::optional<bool>>>{{a, true}, {b, false}}));
  auto one = fin_db::accounts::account_amounts_reversed(*db, c);
  ASSERT_TRUE(one);
  EXPECT_EQ(*one, std::optional<bool>(true));

  // Passing no value clears the setting back to NULL, which is different from storing false.
  ASSERT_TRUE(fin_db::accounts::set_amounts_reversed(*db, a, std::nullopt));
  EXPECT_EQ(q("SELECT amounts_reversed FROM account WHERE name='A'"), "NULL");
  EXPECT_EQ(outcome(fin_db::accounts::set_amounts_reversed(*db, AccountId{999}, true)),
            "database error: Query returned no rows");
}

// Unlike adding or renaming, this lookup doesn't trim: " Food" becomes a category of its own. A
// category created this way gets the kind "expense".
TEST_F(AccountsTest, CategoryIdFindsOrCreatesExactName) {
  auto food = fin_db::accounts::category_id(*db, "Food");
  ASSERT_TRUE(food);
  EXPECT_EQ(fin_db::accounts::category_id(*db, "Food"), food);
  auto spaced = fin_db::accounts::category_id(*db, " Food");  // taken as passed
  ASSERT_TRUE(spaced);
  EXPECT_NE(*spaced, *food);
  EXPECT_EQ(q("SELECT name || '/' || kind FROM category ORDER BY id"),
            "Food/expense\n Food/expense");
}

TEST_F(AccountsTest, AddCategory) {
  ASSERT_TRUE(fin_db::accounts::add_category(*db, "Food", "expense"));
  const std::string food_id = q("SELECT id FROM category WHERE name='Food'");
  struct Case {
    std::string_view name, kind, want;
  };
  // Names are trimmed but kinds must match exactly, so "Expense" and " expense" are both refused.
  // In the last case both arguments are bad and the name's error wins; the no-break space counts
  // as blank there.
  const Case cases[] = {
      {"  Salary  ", "income", "ok"},
      {"Food", "transfer", "ok"},  // keeps its id, takes the kind
      {"Gifts", "Expense", "invalid: unknown kind Expense"},
      {"Gifts", " expense", "invalid: unknown kind  expense"},
      {" \t\u00a0", "nonsense", "invalid: name is empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(outcome(fin_db::accounts::add_category(*db, c.name, c.kind)), c.want);
  }
  // Salary holding the id right after Food shows that the second "Food" updated the existing row.
  // No Gifts row appears, so a refused kind leaves nothing behind.
  EXPECT_EQ(
      q("SELECT id, name, kind FROM category ORDER BY id"),
      food_id + "|Food|transfer\n" + std::to_string(std::stoi(food_id) + 1) + "|Salary|income");
}

TEST_F(AccountsTest, NamesAndUsage) {
  const std::int64_t a = account();
  for (const char* name : {"apple", "Zoo", "Bar"})
    ASSERT_TRUE(fin_db::accounts::add_category(*db, name, "expense"));
  ASSERT_TRUE(fin_db::accounts::add_category(*db, "Pay", "income"));
  add(a, "2026-01-01", -1, "Bar");
  add(a, "2026-01-01", -1, "Bar");
  const std::int64_t split = add(a, "2026-01-01", -2, "Zoo");
  const std::vector<ledger::SidedSplit> parts = {{"Bar", Money(-1), {}}, {"apple", Money(-1), {}}};
  ASSERT_TRUE(fin_db::splits::set_sided_splits(*db, split, parts));

  auto names = fin_db::accounts::category_names(*db);
  ASSERT_TRUE(names);
  EXPECT_EQ(*names, (std::vector<std::string>{"Bar", "Pay", "Zoo", "apple"}));  // capitals first
  auto usage = fin_db::accounts::category_usage(*db);
  ASSERT_TRUE(usage);
  // Bar is used by two lines and one split part, hence 3. Zoo still counts its line although that
  // line is split into other categories, and Pay is listed with 0 uses.
  EXPECT_EQ(*usage, (std::vector<ledger::CategoryUse>{{"Bar", "expense", 3},
                                                      {"Pay", "income", 0},
                                                      {"Zoo", "expense", 1},
                                                      {"apple", "expense", 1}}));
}

TEST_F(AccountsTest, RenameCategory) {
  struct Case {
    std::string_view from, to, want, names;
  };
  // The cases run in order on the same books: the first turns Food into Groceries and the later
  // ones start from that name. Renaming a category that doesn't exist is "ok" and creates nothing.
  const Case cases[] = {
      {"Food", "  Groceries ", "ok", "Groceries,Travel"},
      {"Groceries", "Groceries ", "ok", "Groceries,Travel"},  // its own name: nothing changes
      {"Groceries", "Travel", "invalid: Travel is already a category", "Groceries,Travel"},
      {"Nowhere", "Elsewhere", "ok", "Groceries,Travel"},
      {"Groceries", " ", "invalid: name is empty", "Groceries,Travel"},
  };
  const std::int64_t a = account();
  const std::int64_t line = add(a, "2026-01-01", -1, "Food");
  ASSERT_TRUE(fin_db::accounts::add_category(*db, "Travel", "expense"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    EXPECT_EQ(outcome(fin_db::accounts::rename_category(*db, c.from, c.to)), c.want);
    EXPECT_EQ(q("SELECT group_concat(name) FROM (SELECT name FROM category ORDER BY name)"),
              c.names);
  }
  auto txn = fin_db::lines::get_txn(*db, line);
  ASSERT_TRUE(txn);
  EXPECT_EQ(txn->category, "Groceries");
  // The rename changes the category's row, not the line's, so the line shows the new name with no
  // history entry. A merge, by contrast, is recorded on the line.
  EXPECT_EQ(history(line), "");  // lines follow the id untouched
}

TEST_F(AccountsTest, MergeCategory) {
  const std::int64_t a = account();
  const std::int64_t l1 = add(a, "2026-01-01", -1, "Food");
  add(a, "2026-01-01", -1, "Food");
  const std::int64_t split = add(a, "2026-01-01", -2, "Other");
  const std::vector<ledger::SidedSplit> parts = {{"Food", Money(-1), {}}, {"Fun", Money(-1), {}}};
  ASSERT_TRUE(fin_db::splits::set_sided_splits(*db, split, parts));

  EXPECT_EQ(outcome(fin_db::accounts::merge_category(*db, "Food", "Food")),
            "invalid: choose two different categories");
  // One category named twice: merging it into itself would delete it.
  EXPECT_EQ(outcome(fin_db::accounts::merge_category(*db, "Food", " Food ")),
            "invalid: choose two different categories");
  // With nothing to move, the merge returns 0 before creating its target, so a mistyped source
  // leaves no empty category behind.
  EXPECT_EQ(outcome(fin_db::accounts::merge_category(*db, "Nothing", "Created?")), "0");
  EXPECT_EQ(q("SELECT count(*) FROM category WHERE name='Created?'"), "0");

  // Has to be read before the merge, which deletes Food's row; the history check at the end needs
  // the old id.
  const std::string food_id = q("SELECT id FROM category WHERE name='Food'");
  // The 3 counts what moved: two lines and one split part. The target is trimmed and created as
  // "Groceries", since it didn't exist yet.
  EXPECT_EQ(outcome(fin_db::accounts::merge_category(*db, "Food", "  Groceries ")), "3");
  EXPECT_EQ(
      q("SELECT group_concat(name || '/' || kind) FROM (SELECT * FROM category ORDER BY name)"),
      "Fun/expense,Groceries/expense,Other/expense");
  EXPECT_EQ(q("SELECT count(*) FROM txn t JOIN category c ON c.id=t.category_id WHERE "
              "c.name='Groceries'"),
            "2");
  auto moved = fin_db::splits::splits_of(*db, split);
  ASSERT_TRUE(moved);
  // The Food part changes category in place, keeping its amount and its position ahead of Fun. The
  // split line itself stays under Other, which is why the count above is 2.
  EXPECT_EQ(*moved, (std::vector<ledger::Split>{{"Groceries", Money(-1)}, {"Fun", Money(-1)}}));
  const std::string groceries_id = q("SELECT id FROM category WHERE name='Groceries'");
  EXPECT_EQ(history(l1), "category " + food_id + ">" + groceries_id + " you");
}

}  // namespace
}  // namespace fin_db::testing

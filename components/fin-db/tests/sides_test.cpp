// Sides, owners and visibility: their text readers, and the per-line and per-account columns.
#include <gtest/gtest.h>

#include "fin_db/owners.hpp"
#include "fin_db/sides.hpp"
#include "fin_db/visibility.hpp"
#include "ledger_fixture.hpp"

namespace fin_db::testing {
namespace {

using ledger::AccountId;
using owners::Owner;
using sides::Side;
using sides::SideBy;
using visibility::Visibility;

// Parses a text and renders the result as text again, or gives the error's text, so that one table
// can compare good and bad input alike. Owner gets its own branch that prefixes the key with
// "Person ", which keeps a person apart from joint ownership. With if constexpr, the branch not
// taken is not instantiated for that type.
template <class T>
std::string read(std::string_view text) {
  auto r = T::parse(text);
  if (!r) return r.error().text();
  if constexpr (std::is_same_v<T, Owner>) {
    return r->is_joint() ? "Joint" : "Person " + r->person_key();
  } else {
    return std::string(r->text());
  }
}

TEST(TextReaders, Cases) {
  // The two lengths sit on either side of the limit for a person key: 64 characters are accepted
  // and 65 refused. Both strings must outlive the table below, which holds views into them.
  const std::string longest(64, 'k');
  const std::string too_long(65, 'k');
  struct Case {
    // A plain function pointer lets the instantiations for four different types share one table.
    std::string (*reader)(std::string_view);
    std::string_view text;
    std::string want;
  };
  // Side and Visibility trim and lower-case before matching, and their errors quote the cleaned
  // text: " Work " is reported as "work". SideBy matches exactly, so "Rule" and " rule" are
  // refused. Owner trims and takes "joint" in any case, but a person key keeps its capitals and an
  // error quotes the text as given, leading space included. "Balance Only" is a second spelling of
  // "balance", with exactly one space inside.
  const Case cases[] = {
      {read<Side>, "personal", "personal"},
      {read<Side>, "  Business\t", "business"},
      {read<Side>, "BUSINESS", "business"},
      {read<Side>, " Work ", "invalid: unknown side \"work\""},
      {read<Side>, "", "invalid: unknown side \"\""},
      {read<SideBy>, "rule", "rule"},
      {read<SideBy>, "refund", "refund"},
      {read<SideBy>, "Rule", "invalid: unknown side source \"Rule\""},
      {read<SideBy>, " rule", "invalid: unknown side source \" rule\""},
      {read<Visibility>, "shared", "shared"},
      {read<Visibility>, "Balance Only", "balance"},
      {read<Visibility>, " balance ", "balance"},
      {read<Visibility>, "PRIVATE", "private"},
      {read<Visibility>, "balance  only", "invalid: unknown visibility \"balance  only\""},
      {read<Visibility>, "Hidden", "invalid: unknown visibility \"hidden\""},
      {read<Owner>, "JOINT", "Joint"},
      {read<Owner>, " joint\n", "Joint"},
      {read<Owner>, "Ann_2", "Person Ann_2"},
      {read<Owner>, "  bob-smith ", "Person bob-smith"},
      {read<Owner>, longest, "Person " + longest},
      {read<Owner>, too_long, "invalid: unknown owner \"" + too_long + "\""},
      {read<Owner>, "", "invalid: unknown owner \"\""},
      {read<Owner>, " ann lee", "invalid: unknown owner \" ann lee\""},
      {read<Owner>, "jointly", "Person jointly"},
      {read<Owner>, "Zoë", "invalid: unknown owner \"Zoë\""},
      // Special characters stay visible in the sentence.
      {read<Owner>, "a\"b\\c\td\x01", "invalid: unknown owner \"a\\\"b\\\\c\\td\\u{1}\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.reader(c.text), c.want);
  }
}

class SidesTest : public LedgerTest {
 protected:
  void SetUp() override {
    LedgerTest::SetUp();
    acct_ = AccountId{account()};
    line_ = add(acct_.value, "2026-05-01", -1000);
  }
  // Reads one row by id. Several columns come back joined by "|" and a null prints as NULL, as in
  // "personal|NULL". Table and column names are pasted into the statement because SQL can't bind
  // identifiers.
  std::string column(std::string_view table, std::string_view columns, std::int64_t id) {
    return q("SELECT " + std::string(columns) + " FROM " + std::string(table) +
             " WHERE id=" + std::to_string(id));
  }
  AccountId acct_;
  std::int64_t line_ = 0;
};

TEST_F(SidesTest, WritersOfAMissingRow) {
  // Every writer runs while this table is being built; the loop only looks at the results. An
  // UPDATE that matches no row is no error to SQLite, so each writer has to report the missing id
  // itself, even when it is asked to clear a value. The visibility writers word their message
  // differently and leave the id out.
  const std::pair<tl::expected<void, DbError>, std::string_view> cases[] = {
      {fin_db::sides::set_txn_side(*db, 999, Side::Business), "not found: transaction 999"},
      {fin_db::sides::set_txn_side_by(*db, 999, std::nullopt), "not found: transaction 999"},
      {fin_db::owners::set_txn_owner(*db, 999, Owner(Owner::Joint{})),
       "not found: transaction 999"},
      {fin_db::visibility::set_txn_private(*db, 999, true), "not found: No such transaction."},
      {fin_db::sides::set_account_side(*db, AccountId{999}, Side::Business),
       "not found: account 999"},
      {fin_db::owners::set_account_owner(*db, AccountId{999}, Owner(Owner::Joint{})),
       "not found: account 999"},
      {fin_db::visibility::set_account_visibility(*db, AccountId{999}, Visibility::Private),
       "not found: No such account."},
  };
  for (const auto& [r, want] : cases) {
    SCOPED_TRACE(want);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), want);
  }
}

TEST_F(SidesTest, LineSideAndItsSource) {
  ASSERT_TRUE(fin_db::sides::set_txn_side_by(
      *db, line_, std::pair{Side(Side::Business), SideBy(SideBy::Rule)}));
  auto by = fin_db::sides::txn_side_by(*db);
  ASSERT_TRUE(by);
  EXPECT_EQ(by->size(), 1u);
  EXPECT_EQ(by->at(line_), SideBy::Rule);

  // A side set by hand has no source.
  ASSERT_TRUE(fin_db::sides::set_txn_side(*db, line_, Side::Personal));
  EXPECT_EQ(column("txn", "side, side_by", line_), "personal|NULL");
  by = fin_db::sides::txn_side_by(*db);
  ASSERT_TRUE(by);
  EXPECT_TRUE(by->empty());
  auto sides = fin_db::sides::txn_sides(*db);
  ASSERT_TRUE(sides);
  // The side set by hand is still listed here, although the map of sources is now empty: the two
  // maps are independent, and a line can be in one without the other.
  EXPECT_EQ(*sides, (std::map<std::int64_t, Side>{{line_, Side::Personal}}));

  ASSERT_TRUE(fin_db::sides::set_txn_side_by(
      *db, line_, std::pair{Side(Side::Business), SideBy(SideBy::Refund)}));
  // Passing no pair clears the side and its source together.
  ASSERT_TRUE(fin_db::sides::set_txn_side_by(*db, line_, std::nullopt));
  EXPECT_EQ(column("txn", "side, side_by", line_), "NULL|NULL");
  ASSERT_TRUE(fin_db::sides::set_txn_side(*db, line_, std::nullopt));
  // Five writes leave four entries, because the last one clears a side that is already clear. Only
  // the side is recorded: the sources Rule and Refund do not appear, and these writes are entered
  // under "you" as well.
  EXPECT_EQ(history(line_),
            "side NULL>business you\nside business>personal you\nside personal>business you\n"
            "side business>NULL you");
}

TEST_F(SidesTest, AccountSides) {
  const AccountId closed{account("Old")};
  sql("UPDATE account SET closed=1 WHERE name='Old'");
  ASSERT_TRUE(fin_db::sides::set_account_side(*db, closed, Side::Business));
  // Closed accounts are listed too, and an account whose side was never set reads as personal.
  // Lines differ: one without a side of its own has NULL there.
  auto sides = fin_db::sides::account_sides(*db);
  ASSERT_TRUE(sides);
  EXPECT_EQ(*sides, (std::map<std::int64_t, Side>{{acct_.value, Side::Personal},
                                                  {closed.value, Side::Business}}));
}

TEST_F(SidesTest, JointOwnersAreStoredDifferentlyOnAccountsAndLines) {
  // A person is stored first so that the joint write has something to replace; otherwise the NULL
  // below could simply be the column's starting value.
  ASSERT_TRUE(fin_db::owners::set_account_owner(*db, acct_, Owner(Owner::Person{"ann"})));
  ASSERT_TRUE(fin_db::owners::set_account_owner(*db, acct_, Owner(Owner::Joint{})));
  EXPECT_EQ(column("account", "owner", acct_.value), "NULL");
  // For an account NULL means joint, so the reader turns it back into Joint and the account stays
  // in the map.
  auto accounts = fin_db::owners::account_owners(*db);
  ASSERT_TRUE(accounts);
  EXPECT_EQ(*accounts, (std::map<std::int64_t, Owner>{{acct_.value, Owner(Owner::Joint{})}}));

  const std::int64_t unowned = add(acct_.value, "2026-05-02", -1);
  ASSERT_TRUE(fin_db::owners::set_txn_owner(*db, line_, Owner(Owner::Joint{})));
  // A line needs the word "joint" in its column, because NULL there means that it has no owner of
  // its own. Such a line is left out of the map, as the check on the unowned one shows.
  EXPECT_EQ(column("txn", "owner", line_), "joint");
  auto lines = fin_db::owners::txn_owners(*db);
  ASSERT_TRUE(lines);
  EXPECT_EQ(*lines, (std::map<std::int64_t, Owner>{{line_, Owner(Owner::Joint{})}}));
  EXPECT_FALSE(lines->contains(unowned));

  ASSERT_TRUE(fin_db::owners::set_txn_owner(*db, line_, Owner(Owner::Person{"Bob_1"})));
  ASSERT_TRUE(fin_db::owners::set_txn_owner(*db, line_, std::nullopt));
  EXPECT_EQ(history(line_), "owner NULL>joint you\nowner joint>Bob_1 you\nowner Bob_1>NULL you");
}

TEST_F(SidesTest, OneBadStoredOwnerFailsTheWholeRead) {
  set(line_, "owner='ann lee'");
  // The text was put in the column directly, past the owner writers. The reader parses each stored
  // owner and returns the first failure as its result, not a map with the bad line missing.
  auto lines = fin_db::owners::txn_owners(*db);
  ASSERT_FALSE(lines);
  EXPECT_EQ(lines.error().text(), "invalid: unknown owner \"ann lee\"");
  // An empty text is not the same as NULL: NULL would read as joint, while '' goes through the
  // parser and is refused.
  sql("UPDATE account SET owner=''");
  auto accounts = fin_db::owners::account_owners(*db);
  ASSERT_FALSE(accounts);
  EXPECT_EQ(accounts.error().text(), "invalid: unknown owner \"\"");
}

TEST_F(SidesTest, VisibilityAndPrivateLines) {
  ASSERT_TRUE(
      fin_db::visibility::set_account_visibility(*db, acct_, *Visibility::parse("Balance only")));
  // The longer spelling "Balance only" is normalised by the parser, so the column holds "balance".
  EXPECT_EQ(column("account", "visibility", acct_.value), "balance");
  auto seen = fin_db::visibility::account_visibilities(*db);
  ASSERT_TRUE(seen);
  EXPECT_EQ(*seen, (std::map<std::int64_t, Visibility>{{acct_.value, Visibility::Balance}}));

  // This line is added second, dated earlier and marked private first. The expected list still
  // begins with line_, so the order follows neither the dates nor the order of marking.
  const std::int64_t later = add(acct_.value, "2026-04-01", -1);
  ASSERT_TRUE(fin_db::visibility::set_txn_private(*db, later, true));
  ASSERT_TRUE(fin_db::visibility::set_txn_private(*db, line_, true));
  auto ids = fin_db::visibility::private_txn_ids(*db);
  ASSERT_TRUE(ids);
  EXPECT_EQ(*ids, (std::vector<std::int64_t>{line_, later}));
  ASSERT_TRUE(fin_db::visibility::set_txn_private(*db, line_, false));
  // Taking the mark away stores 0, not NULL.
  EXPECT_EQ(column("txn", "private", line_), "0");
}

TEST_F(SidesTest, OutboxFieldsWhileSyncIsOn) {
  // Sync is switched on only now, after the fixture has added its account and line, so the queue
  // holds nothing but the writes below.
  sql("UPDATE sync_state SET on_=1");
  ASSERT_TRUE(fin_db::sides::set_txn_side_by(
      *db, line_, std::pair{Side(Side::Business), SideBy(SideBy::Rule)}));
  ASSERT_TRUE(fin_db::sides::set_txn_side(*db, line_, Side::Business));  // only the source changes
  ASSERT_TRUE(fin_db::visibility::set_txn_private(*db, line_, true));
  ASSERT_TRUE(fin_db::visibility::set_account_visibility(*db, acct_, Visibility::Private));
  // Four writes queue five entries, one for each column that changed. The first sets side and
  // side_by; the second finds the side already business and only clears the source, which queues
  // side_by again. The inner ORDER BY feeds the rows to group_concat in queue order.
  EXPECT_EQ(
      q("SELECT group_concat(tbl || '.' || field) FROM (SELECT * FROM sync_outbox ORDER BY seq)"),
      "txn.side,txn.side_by,txn.side_by,txn.private,account.visibility");
}

}  // namespace
}  // namespace fin_db::testing

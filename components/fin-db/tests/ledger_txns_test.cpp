// Line queries and the per-line maps: every line whatever its flags, in day and id order.
#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <type_traits>
#include <vector>

#include "ledger_fixture.hpp"

namespace fin_db::testing {
namespace {

using ledger::Money;
using ledger::Txn;

using TxnsTest = LedgerTest;

TEST_F(TxnsTest, BetweenTwoDaysBothIncluded) {
  const std::int64_t a = account();
  const std::int64_t late = add(a, "2026-03-31", -300, "Food", "LATE");
  const std::int64_t first = add(a, "2026-03-01", -100, "", "FIRST");
  const std::int64_t second = add(a, "2026-03-01", 200, "Pay", "SECOND");
  add(a, "2026-02-28", -1);
  add(a, "2026-04-01", -1);
  set(second, "hidden=1, netted=1, memo='m', stream='Job'");

  auto got = db->txns_between(d("2026-03-01"), d("2026-03-31"));
  ASSERT_TRUE(got) << got.error().text();
  EXPECT_EQ(*got, (std::vector<Txn>{
                      {first, a, d("2026-03-01"), Money(-100), "FIRST", "", std::nullopt, std::nullopt},
                      {second, a, d("2026-03-01"), Money(200), "SECOND", "m", "Pay", "Job"},
                      {late, a, d("2026-03-31"), Money(-300), "LATE", "", "Food", std::nullopt},
                  }));
  auto none = db->txns_between(d("2026-04-02"), d("2026-04-01"));
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());

  auto one = db->get_txn(second);
  ASSERT_TRUE(one);
  EXPECT_EQ(*one, got->at(1));
  auto missing = db->get_txn(999);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().text(), "not found: transaction 999");
}

TEST_F(TxnsTest, UncategorizedAndFirstDay) {
  auto empty = db->first_txn_day();
  ASSERT_TRUE(empty);
  EXPECT_EQ(*empty, std::nullopt);

  const std::int64_t a = account();
  const std::int64_t later = add(a, "2026-05-02", -1);
  add(a, "2026-05-01", -1, "Food");
  const std::int64_t split = add(a, "2026-05-01", -2);
  const std::vector<ledger::SidedSplit> parts = {{"Food", Money(-1), {}}, {"Fun", Money(-1), {}}};
  ASSERT_TRUE(db->set_sided_splits(split, parts));
  auto got = db->uncategorized_txns();
  ASSERT_TRUE(got);
  ASSERT_EQ(got->size(), 2u);
  EXPECT_EQ(got->at(0).id, split);  // split parts do not give the line a category
  EXPECT_EQ(got->at(1).id, later);

  auto first = db->first_txn_day();
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, d("2026-05-01"));
}

TEST_F(TxnsTest, ADamagedStoredDayIsADatabaseError) {
  const std::int64_t a = account();
  set(add(a, "2026-05-01", -1), "day='2026-05-32'");
  auto between = db->txns_between(d("2026-01-01"), d("2026-12-31"));
  ASSERT_FALSE(between);
  EXPECT_EQ(between.error().text(), "database error: stored day \"2026-05-32\" is not a date");
  auto first = db->first_txn_day();
  ASSERT_FALSE(first);
  EXPECT_EQ(first.error().kind(), DbError::Kind::Sqlite);
}

TEST_F(TxnsTest, PerLineMaps) {
  const std::int64_t a = account();
  const std::int64_t plain = add(a, "2026-05-01", -1);
  const std::int64_t netted = add(a, "2026-05-01", -1);
  const std::int64_t refund = add(a, "2026-05-01", 1);
  const std::int64_t noted = add(a, "2026-05-01", -1);
  const std::int64_t tagged = add(a, "2026-05-01", -1);
  set(netted, "netted=1, merchant=''");
  set(refund, "refund=1, netted=1, merchant='Acme'");
  set(noted, "note='lunch'");
  set(tagged, "tags='a, b'");

  auto flags = db->txn_flags();
  ASSERT_TRUE(flags);
  EXPECT_EQ(*flags, (std::map<std::int64_t, ledger::TxnFlags>{{netted, {true, false}}, {refund, {true, true}}}));
  auto extras = db->txn_extras();
  ASSERT_TRUE(extras);
  EXPECT_EQ(*extras, (std::map<std::int64_t, ledger::NoteTags>{{noted, {"lunch", ""}}, {tagged, {"", "a, b"}}}));
  auto merchants = db->txn_merchants();
  ASSERT_TRUE(merchants);
  EXPECT_EQ(*merchants, (std::map<std::int64_t, std::string>{{netted, ""}, {refund, "Acme"}}));
  EXPECT_FALSE(merchants->contains(plain));
}

// The facts of some lines are exactly what each per-line reader gives for those lines.
TEST_F(TxnsTest, LineFactsAreEachReadersOwnForTheGivenLines) {
  const std::int64_t a = account();
  std::vector<std::int64_t> ids;
  const char* const sets[] = {
      "netted=1, merchant=''",
      "refund=1, note='lunch', side='business', side_by='rule'",
      "tags='a, b', side='personal', owner='joint', hidden=1",
      "owner='alice', private=1, dedupe_key='manual|7|0', merchant='Acme'",
      "hidden=2, owner=' Joint '",
  };
  for (const char* columns : sets) {
    ids.push_back(add(a, "2026-05-01", -100));
    set(ids.back(), columns);
  }
  ASSERT_TRUE(db->set_sided_splits(
      ids[1], std::vector<ledger::SidedSplit>{{"Food", Money(-60), sides::Side::Business},
                                              {"Home", Money(-40), std::nullopt}}));
  ASSERT_TRUE(db->set_sided_splits(
      ids[4], std::vector<ledger::SidedSplit>{{"Food", Money(-100), std::nullopt}}));

  // Every other line, a line that is not there, and one id twice.
  const std::vector<std::int64_t> asked = {ids[1], ids[3], ids[4], 9999, ids[3]};
  const std::set<std::int64_t> in(asked.begin(), asked.end());
  auto only = [&](auto all) {
    for (auto it = all.begin(); it != all.end();) {
      const std::int64_t id = [&] {
        if constexpr (std::is_integral_v<std::decay_t<decltype(*it)>>) {
          return *it;
        } else {
          return it->first;
        }
      }();
      it = in.contains(id) ? std::next(it) : all.erase(it);
    }
    return all;
  };
  auto as_set = [](const std::vector<std::int64_t>& v) {
    return std::set<std::int64_t>(v.begin(), v.end());
  };
  auto facts = db->line_facts(asked);
  ASSERT_TRUE(facts) << facts.error().text();
  EXPECT_EQ(facts->splits, only(*db->all_sided_splits()));
  EXPECT_EQ(facts->extras, only(*db->txn_extras()));
  EXPECT_EQ(facts->netted, only(as_set(*db->netted_ids())));
  EXPECT_EQ(facts->refunds, only(as_set(*db->refund_ids())));
  EXPECT_EQ(facts->sides, only(*db->txn_sides()));
  EXPECT_EQ(facts->side_by, only(*db->txn_side_by()));
  EXPECT_EQ(facts->owners, only(*db->txn_owners()));
  EXPECT_EQ(facts->merchants, only(*db->txn_merchants()));
  EXPECT_EQ(facts->hidden, only(*db->hidden_ids()));
  EXPECT_EQ(facts->manual, only(as_set(*db->manual_ids())));
  EXPECT_EQ(facts->private_lines, only(as_set(*db->private_txn_ids())));
  EXPECT_FALSE(facts->sides.empty());
  EXPECT_FALSE(facts->splits.empty());

  // A text that does not read fails the lines it belongs to, not others.
  set(ids[0], "owner='not a key!'");
  EXPECT_TRUE(db->line_facts(asked));
  auto damaged = db->line_facts(std::vector<std::int64_t>{ids[0]});
  ASSERT_FALSE(damaged);
  EXPECT_EQ(damaged.error().kind(), DbError::Kind::Invalid);
  EXPECT_TRUE(db->line_facts({}));
}

}  // namespace
}  // namespace fin_db::testing

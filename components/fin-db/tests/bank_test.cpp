// The bank feed: applying pages of changes, merging lines, reconciling and unlinking items.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bank_lines.hpp"
#include "fin_db/accounts.hpp"
#include "fin_db/bank.hpp"
#include "fin_db/documents.hpp"
#include "fin_db/manual.hpp"
#include "fin_db/sync_apply.hpp"
#include "fin_db/trash.hpp"
#include "lines_fixture.hpp"

namespace fin_db::testing {
namespace {

using bank::Applied;
using bank::BankTxn;

// Tests the bank calls on a real store: lines are put in directly, a call is run, and the result
// is read back as text, with columns joined by "|" and rows by a line break. The dedupe key tells
// where a line came from: "bank|item|id" for a feed line whose item is known, "bank|id" for the
// older form without one, "manual|" at the start for one entered by hand. Applied holds the lines
// added, updated and removed, in that order.
class BankTest : public LinesTest {
 protected:
  // Builds a posted change with an empty memo, no category and no pending line named; tests that
  // need those set them on the result.
  static BankTxn feed(std::int64_t account_id, std::string_view id, std::string_view day,
                      std::int64_t cents, std::string_view payee = "COFFEE",
                      std::string_view item = "item1") {
    return {std::string(id),
            std::string(item),
            ledger::AccountId{account_id},
            d(day),
            cents,
            std::string(payee),
            "",
            {},
            false,
            {}};
  }
  Applied apply(const std::vector<BankTxn>& changes, const std::vector<std::string>& removed = {}) {
    auto r = fin_db::bank::apply_bank_changes(*db, changes, removed);
    EXPECT_TRUE(r) << r.error().text();
    // After an error the counts are ones that no test expects, so the caller's comparison fails as
    // well and the test goes on instead of throwing.
    return r.value_or(Applied{99, 99, 99});
  }
  std::int64_t by_external(std::string_view id) {
    auto r = detail::query_i64(raw(), "SELECT id FROM txn WHERE external_id = ?1", id);
    // Answers 0 both for a failed query and for no such line, so a test that needs the line checks
    // for 0 first.
    return r && *r ? **r : 0;
  }
  std::int64_t category(std::string_view name) {
    return fin_db::accounts::category_id(*db, name).value();
  }
  void file(std::int64_t line, std::string_view name) {
    set(line, "category_id = " + std::to_string(category(name)));
  }
  std::string category_of(std::int64_t line) {
    // The left join keeps a line without a category, shown as "-"; an inner join would give no
    // row, which would look like a missing line.
    return q(
        "SELECT coalesce(c.name, '-') FROM txn t LEFT JOIN category c ON c.id = t.category_id "
        "WHERE t.id = " +
        std::to_string(line));
  }
  std::int64_t part(std::int64_t line, std::string_view name, std::int64_t cents) {
    // Written straight to the table, so a test can give a line parts that do not add up to its
    // amount.
    auto n = detail::run(raw(), "INSERT INTO split(txn_id, category_id, cents) VALUES (?1, ?2, ?3)",
                         line, category(name), cents);
    EXPECT_TRUE(n) << n.error().text();
    return last_id();
  }
  // Numbers the keys so that the lines of several cases can share one store without two having the
  // same dedupe key.
  std::string fresh_key() { return "key " + std::to_string(++keys_); }
  // Ordered by id, which is the order the parts were added in, so the expected texts list them as
  // the test wrote them.
  std::string parts(std::int64_t line) {
    return q(
        "SELECT c.name, s.cents FROM split s JOIN category c ON c.id = s.category_id WHERE "
        "s.txn_id = " +
        std::to_string(line) + " ORDER BY s.id");
  }

 private:
  int keys_ = 0;
};

TEST_F(BankTest, AChangeOfAKnownIdUpdatesItsLineInPlace) {
  const auto a = account();
  const auto b = account("Card");
  const auto line = put(Line(a).key("bank|item1|E1").external("E1").pending(true));
  file(line, "Food");
  set(line, "note = 'mine'");
  part(line, "Food", -1500);
  // 2027-01-01 is a Friday and belongs to ISO week 53 of 2026, so the week key must say 2026 while
  // the month, quarter and year keys say 2027. The change also moves the line to the other
  // account.
  auto change = feed(b, "E1", "2027-01-01", -1600, "Coffee Shop");
  change.memo = "posted";
  EXPECT_EQ(apply({change}), (Applied{0, 1, 0}));
  // What the feed knows is overwritten; the note, which is the user's, and the dedupe key stay.
  EXPECT_EQ(
      q("SELECT account_id = " + std::to_string(b) +
        ", day, week_key, month_key, quarter_key, year_key, cents, payee, memo, pending, note, "
        "dedupe_key "
        "FROM txn"),
      "1|2027-01-01|2026-W53|2027-01|2027-Q1|2027|-1600|Coffee Shop|posted|0|mine|bank|item1|E1");
  EXPECT_EQ(category_of(line), "Food");
  // An update in place leaves the parts as they are: -1500 here, although the line is now -1600.
  EXPECT_EQ(parts(line), "Food|-1500");
}

TEST_F(BankTest, APostedLineTakesOverItsPendingLine) {
  const auto a = account();
  const auto pending = put(Line(a).key("bank|item1|P1").external("P1").pending(true));
  file(pending, "Food");
  set(pending, "side = 'business', side_by = 'rule', note = 'team lunch', tags = 'work'");
  part(pending, "Food", -1000);
  part(pending, "Gifts", -500);
  auto doc = fin_db::documents::add_document(*db, "r.pdf", "Receipt", std::nullopt, "2026-03-05", 1,
                                             "[]", "", "x");
  ASSERT_TRUE(doc && fin_db::documents::link_receipt(*db, doc->id, pending));

  // The new id and the P1 it names make this a takeover: a new line is added, receives what the
  // pending line had, and the pending line goes.
  auto posted = feed(a, "E2", "2026-03-06", -1800);  // a tip was added
  posted.pending_external_id = "P1";
  posted.category = "Ignored";  // the pending line's category wins
  // The takeover counts as one line added; the pending line that disappears is not counted as
  // removed.
  EXPECT_EQ(apply({posted}), (Applied{1, 0, 0}));
  const auto line = by_external("E2");
  ASSERT_NE(line, 0);
  EXPECT_EQ(by_external("P1"), 0);
  EXPECT_EQ(q("SELECT dedupe_key, pending, side, side_by, note, tags FROM txn"),
            "bank|item1|E2|0|business|rule|team lunch|work");
  EXPECT_EQ(category_of(line), "Food");
  // The parts came to -1500 and the line is -1800, so the missing -300 goes to the larger part:
  // Food from -1000 to -1300, Gifts unchanged.
  EXPECT_EQ(parts(line), "Food|-1300\nGifts|-500");
  EXPECT_EQ(q("SELECT txn_id FROM receipt_link"), std::to_string(line));
}

TEST_F(BankTest, APostedLineWithoutItsPendingLineIsPlain) {
  const auto a = account();
  // Same account, day and amount as the change below, so it would be a match if hand-entered lines
  // were searched; a change that names a pending line does not search them, even when that line is
  // not there.
  const auto by_hand = fin_db::manual::add_manual_txn(*db, row(a, "2026-03-05", -1500)).value();
  auto posted = feed(a, "E2", "2026-03-05", -1500);
  posted.pending_external_id = "P1";
  posted.category = "Coffee";
  EXPECT_EQ(apply({posted}), (Applied{1, 0, 0}));
  // With no pending line to take a category from, the change's own is used.
  EXPECT_EQ(category_of(by_external("E2")), "Coffee");
  EXPECT_EQ(cell(by_hand, "substr(dedupe_key, 1, 7)"), "manual|");  // no hand-entered search
}

TEST_F(BankTest, ReconciledIdsNeverComeBack) {
  const auto a = account();
  sql(("INSERT INTO bank_reconciled(external_id, account_id) VALUES ('R1', " + std::to_string(a) +
       ")")
          .c_str());
  // R2 is not reconciled itself, but it is the posted form of R1, which is; so it is dropped too.
  auto posted = feed(a, "R2", "2026-03-05", -1500);
  posted.pending_external_id = "R1";
  EXPECT_EQ(apply({feed(a, "R1", "2026-03-05", -1500), posted}), (Applied{0, 0, 0}));
  EXPECT_EQ(count("txn"), "0");
  // R2 has been recorded as well, so a later change under that id is refused without needing to
  // name R1.
  EXPECT_EQ(q("SELECT external_id FROM bank_reconciled ORDER BY external_id"), "R1\nR2");
}

TEST_F(BankTest, ARelinkFindsTheLineOfTheOldItem) {
  const auto a = account();
  const auto old = put(Line(a).key("bank|old|E1").external("E1"));
  file(old, "Food");
  const auto same_item = put(Line(a).day("2026-03-07").key("bank|new|E3").external("E3"));
  // Same account, day, amount and payee as the line of the old item, but with a new item and a new
  // id, as after linking the bank again.
  auto change = feed(a, "E9", "2026-03-05", -1500, "COFFEE", "new");
  change.memo = "relinked";
  change.pending = true;
  // A line of the same item is no twin: that change is a new line.
  EXPECT_EQ(apply({change, feed(a, "E8", "2026-03-07", -1500, "COFFEE", "new")}),
            (Applied{1, 1, 0}));
  // The line keeps its row id and takes over the new external id and key, so the next change for
  // E9 finds it by id.
  EXPECT_EQ(
      q("SELECT external_id, dedupe_key, memo, pending FROM txn WHERE id = " + std::to_string(old)),
      "E9|bank|new|E9|relinked|1");
  EXPECT_EQ(category_of(old), "Food");
  EXPECT_EQ(cell(same_item, "external_id"), "E3");
}

TEST_F(BankTest, AHandEnteredLineIsTakenOver) {
  const auto a = account();
  auto lunch = row(a, "2026-03-03", -4200, "lunch", "with Sam");
  lunch.category = "Meals";
  const auto by_hand = fin_db::manual::add_manual_txn(*db, lunch).value();
  // Two days later than the hand-entered line and with another payee; the equal amount and the
  // near day are enough for the match.
  auto change = feed(a, "E5", "2026-03-05", -4200, "DELI");
  change.pending = true;
  EXPECT_EQ(apply({change}), (Applied{0, 1, 0}));
  // Day, payee and key come from the feed, but the change has an empty memo, which does not erase
  // the one typed in by hand.
  EXPECT_EQ(q("SELECT day, payee, memo, external_id, dedupe_key, pending FROM txn WHERE id = " +
              std::to_string(by_hand)),
            "2026-03-05|DELI|with Sam|E5|bank|item1|E5|1");
  EXPECT_EQ(category_of(by_hand), "Meals");
}

// An insert the trash guard ignores adds no row, and the connection's last inserted id still
// names an earlier, unrelated line: nothing may be counted or carried to it.
TEST_F(BankTest, AnInsertTheTrashIgnoredCountsForNothing) {
  const auto a = account();
  const auto deleted = put(Line(a).key("bank|item1|E2").external("E2"));
  const auto gone = put(Line(a).key("bank|item1|E3").external("E3"));
  // Once these two are in the trash, inserting E2 or E3 again is ignored by the guard, which is
  // the state the test needs.
  ASSERT_EQ(fin_db::trash::delete_txns(*db, std::vector<std::int64_t>{deleted, gone}, "2026-03-04")
                .value(),
            2u);
  const auto pending = put(Line(a).key("bank|item1|P1").external("P1").pending(true));
  file(pending, "Food");
  part(pending, "Food", -1500);
  // Put last on purpose: its id is then the connection's last inserted one, so code that trusted
  // that id after an ignored insert would move P1's category and parts here.
  const auto unrelated = put(Line(a).day("2026-02-01").cents(-99).key("statement"));

  auto posted = feed(a, "E2", "2026-03-06", -1500);
  posted.pending_external_id = "P1";
  EXPECT_EQ(apply({posted, feed(a, "E3", "2026-03-06", -700)}), (Applied{0, 0, 0}));
  EXPECT_EQ(by_external("P1"), pending);  // kept, with what it had
  EXPECT_EQ(category_of(pending), "Food");
  EXPECT_EQ(parts(pending), "Food|-1500");
  EXPECT_EQ(category_of(unrelated), "-");
  EXPECT_EQ(parts(unrelated), "");
  // The pending line and the unrelated one; neither E2 nor E3 came back.
  EXPECT_EQ(count("txn"), "2");
}

TEST_F(BankTest, RemovedIdsAndAnEmptyPage) {
  const auto a = account();
  put(Line(a).key("bank|item1|E1").external("E1"));
  put(Line(a).day("2026-03-06").key("bank|item1|E2").external("E2"));
  // E9 belongs to no line, so it is passed over without an error and only two of the three ids
  // count.
  EXPECT_EQ(apply({}, {"E1", "E9", "E2"}), (Applied{0, 0, 2}));
  EXPECT_EQ(apply({}), (Applied{0, 0, 0}));
}

TEST_F(BankTest, LinksOfBankAccounts) {
  const auto a = account();
  const auto b = account("Card");
  // A bank account without a link answers an empty value, not an error.
  EXPECT_EQ(fin_db::bank::bank_account(*db, "ba1").value(), std::nullopt);
  ASSERT_TRUE(fin_db::bank::link_bank_account(*db, "ba1", "item1", ledger::AccountId{b}));
  ASSERT_TRUE(fin_db::bank::link_bank_account(*db, "ba2", "item1", ledger::AccountId{a}));
  ASSERT_TRUE(fin_db::bank::link_bank_account(*db, "ba3", "item1", ledger::AccountId{a}));
  // Linking a known bank account again replaces both its item and its account, so item1 is left
  // with ba2 and ba3.
  ASSERT_TRUE(fin_db::bank::link_bank_account(*db, "ba1", "item2", ledger::AccountId{a}));  // moves
  EXPECT_EQ(fin_db::bank::bank_account(*db, "ba1").value(), ledger::AccountId{a});
  // Both remaining links point to the same account, which is listed once.
  EXPECT_EQ(fin_db::bank::bank_item_accounts(*db, "item1").value(),
            std::vector<ledger::AccountId>{ledger::AccountId{a}});
  ASSERT_TRUE(fin_db::bank::link_bank_account(*db, "ba1", "item1", ledger::AccountId{b}));
  // The accounts do not come in the order of the bank account ids: ba1, the first of those, is on
  // the second account listed.
  EXPECT_EQ(fin_db::bank::bank_item_accounts(*db, "item1").value(),
            (std::vector<ledger::AccountId>{{a}, {b}}));
  // An empty item gives the older key form, without a gap between the two bars.
  EXPECT_EQ(bank::bank_key("", "E1"), "bank|E1");
  EXPECT_EQ(bank::bank_key("it", "E1"), "bank|it|E1");
}

TEST_F(BankTest, TaggingAndUnlinkingItems) {
  const auto one = account("One item");
  const auto two = account("Two items");
  const auto other = account("Other item");
  // Account one has links of item1 only, account two of item1 and item2, and the last of item3
  // only; tagging depends on an account having a single item.
  ASSERT_TRUE(fin_db::bank::link_bank_account(*db, "ba1", "item1", ledger::AccountId{one}));
  ASSERT_TRUE(fin_db::bank::link_bank_account(*db, "ba2", "item1", ledger::AccountId{two}));
  ASSERT_TRUE(fin_db::bank::link_bank_account(*db, "ba3", "item2", ledger::AccountId{two}));
  ASSERT_TRUE(fin_db::bank::link_bank_account(*db, "ba4", "item3", ledger::AccountId{other}));
  const auto old_one = put(Line(one).key("bank|O1").external("O1"));
  const auto old_two = put(Line(two).key("bank|O2").external("O2"));
  const auto fed = put(Line(one).day("2026-03-06").key("bank|item1|F1").external("F1"));
  // A statement line that has absorbed a feed line; it is not the feed's own, so it must outlive
  // the unlinking.
  const auto absorbed = put(Line(one).day("2026-03-07").key("statement"));
  set(absorbed, "absorbed_bank = 1");
  const auto foreign = put(Line(other).key("bank|item3|F3").external("F3"));
  const auto by_hand = fin_db::manual::add_manual_txn(*db, row(one, "2026-03-08", -4200)).value();
  // Takes over the hand-entered line, whose key then names item1, so unlinking the item deletes
  // that line too.
  EXPECT_EQ(apply({feed(one, "F2", "2026-03-08", -4200)}), (Applied{0, 1, 0}));
  // A partner's copy of their own bank's line, in an account both share.
  const auto partners = put(Line(one).day("2026-03-09").key("bank|P1").external("P1"));
  // A row here with the line's gid marks it as come from the partner; tagging and unlinking both
  // leave such a line alone.
  ASSERT_TRUE(detail::run(raw(), "INSERT INTO sync_origin(tbl, gid) VALUES ('txn', ?1)",
                          cell(partners, "gid")));

  // Only old_one is tagged: the partner's line is skipped, and the other lines are on an account
  // with two items, have their item already or have no bank key.
  EXPECT_EQ(fin_db::bank::tag_bank_lines(*db).value(), 1u);
  EXPECT_EQ(cell(partners, "dedupe_key"), "bank|P1");
  EXPECT_EQ(cell(old_one, "dedupe_key"), "bank|item1|O1");
  EXPECT_EQ(cell(old_two, "dedupe_key"), "bank|O2");  // two items: which one is unknown

  // Keys naming the item (old_one once tagged, fed, the taken-over line), and old-form keys on
  // accounts linked to it (old_two).
  EXPECT_EQ(fin_db::bank::unlink_bank_item(*db, "item1").value(), 4u);
  EXPECT_EQ(
      q("SELECT id FROM txn ORDER BY id"),
      std::to_string(absorbed) + "\n" + std::to_string(foreign) + "\n" + std::to_string(partners));
  // The item's own links, ba1 and ba2, go with it; ba3 stays although it is on the same account as
  // ba2.
  EXPECT_EQ(q("SELECT bank_account_id FROM bank_account ORDER BY 1"), "ba3\nba4");
  // An empty text means that the line no longer exists.
  EXPECT_EQ(cell(fed, "id"), "");
  EXPECT_EQ(cell(by_hand, "id"), "");
}

// A tagging after the last one looks only at the lines written since, with the same links; it
// must still tag a line that wants it after a change of links or of a partner's lines.
TEST_F(BankTest, ALaterTaggingFindsWhatChangedSince) {
  const auto one = account("One item");
  const auto two = account("Two items");
  ASSERT_TRUE(fin_db::bank::link_bank_account(*db, "ba1", "item1", ledger::AccountId{one}));
  ASSERT_TRUE(fin_db::bank::link_bank_account(*db, "ba2", "item1", ledger::AccountId{two}));
  ASSERT_TRUE(fin_db::bank::link_bank_account(*db, "ba3", "item2", ledger::AccountId{two}));
  put(Line(one).key("bank|O1").external("O1"));
  const auto old_two = put(Line(two).key("bank|O2").external("O2"));
  const auto partners = put(Line(one).day("2026-03-09").key("bank|P1").external("P1"));
  const auto partners_too = put(Line(one).day("2026-03-10").key("bank|P2").external("P2"));
  for (const auto id : {partners, partners_too})
    ASSERT_TRUE(detail::run(raw(), "INSERT INTO sync_origin(tbl, gid) VALUES ('txn', ?1)",
                            cell(id, "gid")));
  // Just O1: O2 is on an account with two items, and the other two lines are the partner's.
  EXPECT_EQ(fin_db::bank::tag_bank_lines(*db).value(), 1u);
  EXPECT_EQ(fin_db::bank::tag_bank_lines(*db).value(), 0u);

  put(Line(one).day("2026-03-11").key("bank|N1").external("N1"));  // a new line
  EXPECT_EQ(fin_db::bank::tag_bank_lines(*db).value(), 1u);
  // O2 itself has not changed since the last tagging; only the links have. A run that looked at
  // new lines alone would miss it.
  ASSERT_TRUE(detail::run(raw(), "DELETE FROM bank_account WHERE bank_account_id = 'ba3'"));
  EXPECT_EQ(fin_db::bank::tag_bank_lines(*db).value(), 1u);  // one item left on the account
  EXPECT_EQ(cell(old_two, "dedupe_key"), "bank|item1|O2");
  // Without its origin row P1 counts as one's own line, again with no change to the line itself.
  ASSERT_TRUE(detail::run(raw(), "DELETE FROM sync_origin WHERE gid = ?1", cell(partners, "gid")));
  EXPECT_EQ(fin_db::bank::tag_bank_lines(*db).value(), 1u);
  EXPECT_EQ(cell(partners, "dedupe_key"), "bank|item1|P1");
  // P2 is the one line still untagged, so the next run answers 1 and the one after it 0.
  ASSERT_TRUE(fin_db::sync_apply::sync_reset(*db));  // every partner's line is one's own now
  EXPECT_EQ(fin_db::bank::tag_bank_lines(*db).value(), 1u);
  EXPECT_EQ(fin_db::bank::tag_bank_lines(*db).value(), 0u);
}

// What a merged line takes from the line it absorbs, case by case: the staying line's own values
// win; the other line fills the gaps.
TEST_F(BankTest, CarryOverFillsOnlyWhatIsMissing) {
  struct Case {
    const char* stays;  // SET clause of the staying line, "" for none
    const char* goes;
    const char*
        want;  // category, side, side_by, owner, note, tags, refund, netted of the staying line
  };
  // In the first case the staying line has nothing and takes everything. In the second its own
  // side has no side_by, and it stays that way: the rule that set the other line's side says
  // nothing about this one, so the two are carried as a pair or not at all. In the third the flags
  // are treated one by one: refund was set already, netted comes from the other line. In the last
  // only the category moves, since the other line is always filed under Food.
  const Case cases[] = {
      {"",
       "side = 'business', side_by = 'rule', owner = 'p1', note = 'n', tags = 't', refund = 1, "
       "netted = 1",
       "Food|business|rule|p1|n|t|1|1"},
      {"side = 'personal', owner = 'p2', note = 'own', tags = 'mine'",
       "side = 'business', side_by = 'rule', owner = 'p1', note = 'n', tags = 't'",
       "Rent|personal|-|p2|own|mine|0|0"},
      {"side = 'personal', side_by = 'refund', refund = 1",
       "side = 'business', side_by = 'rule', netted = 1", "Rent|personal|refund|-|||1|1"},
      {"", "", "Food|-|-|-|||0|0"},
  };
  const auto a = account();
  for (const auto& c : cases) {
    const auto stays = put(Line(a).cents(-1500).key(fresh_key()));
    const auto goes = put(Line(a).cents(-1500).key(fresh_key()));
    file(goes, "Food");
    if (*c.stays != '\0') set(stays, c.stays);
    // A staying line with values of its own is also filed under Rent, so Food in the result means
    // the category was carried over and Rent that it was kept.
    if (*c.stays != '\0') file(stays, "Rent");
    if (*c.goes != '\0') set(goes, c.goes);
    ASSERT_TRUE(bank::carry_over(raw(), stays, goes));
    EXPECT_EQ(q("SELECT coalesce(c.name, '-'), coalesce(side, '-'), coalesce(side_by, '-'), "
                "coalesce(owner, '-'), "
                "note, tags, refund, netted FROM txn t LEFT JOIN category c ON c.id = "
                "t.category_id WHERE t.id = " +
                std::to_string(stays)),
              c.want)
        << c.stays << " / " << c.goes;
  }
}

// Which parts a merged line ends with: the other line's, moved and made to add up (the largest
// part, then the lowest id, takes the difference), unless it has parts of its own.
TEST_F(BankTest, CarryOverMovesPartsAndReceipts) {
  struct Case {
    std::int64_t stays_cents;
    // Parts are added in the order listed, so of two equal parts the first has the lower id.
    std::vector<std::pair<const char*, std::int64_t>> own;
    std::vector<std::pair<const char*, std::int64_t>> other;
    const char* want;
  };
  // First case: the parts come to -1500 and the line is -1800, so B, the larger, takes -300 and
  // ends at -1300. Second: they come to -1000 and the line is -1600, so C goes from -1000 to
  // -1600. Third: both are -750, so A, with the lower id, takes the -100. Fourth: the sum is right
  // already and nothing changes. Fifth: the staying line has its own part, and the other's are not
  // used.
  const Case cases[] = {
      {-1800, {}, {{"A", -500}, {"B", -1000}}, "A|-500\nB|-1300"},
      {-1600, {}, {{"A", -750}, {"B", 750}, {"C", -1000}}, "A|-750\nB|750\nC|-1600"},
      {-1600, {}, {{"A", -750}, {"B", -750}}, "A|-850\nB|-750"},
      {-1500, {}, {{"A", -1500}}, "A|-1500"},
      {-1800, {{"Own", -1800}}, {{"A", -1500}}, "Own|-1800"},
  };
  const auto a = account();
  for (const auto& c : cases) {
    const auto stays = put(Line(a).cents(c.stays_cents).key(fresh_key()));
    const auto goes = put(Line(a).cents(-1500).key(fresh_key()));
    for (const auto& [name, cents] : c.own) part(stays, name, cents);
    for (const auto& [name, cents] : c.other) part(goes, name, cents);
    ASSERT_TRUE(bank::carry_over(raw(), stays, goes));
    EXPECT_EQ(parts(stays), c.want) << c.want;
    if (!c.own.empty()) {
      // Parts that are not used stay on the line they came from; carry_over does not delete them.
      EXPECT_EQ(parts(goes), "A|-1500");
    }
  }
  const auto stays = put(Line(a).key("s-doc"));
  const auto goes = put(Line(a).key("g-doc"));
  auto doc = fin_db::documents::add_document(*db, "r.pdf", "Receipt", std::nullopt, "2026-03-05", 1,
                                             "[]", "", "x");
  ASSERT_TRUE(doc && fin_db::documents::link_receipt(*db, doc->id, goes));
  ASSERT_TRUE(bank::carry_over(raw(), stays, goes));
  EXPECT_EQ(q("SELECT txn_id FROM receipt_link"), std::to_string(stays));
}

// Reconciliation, one case per account. Each line is a statement line ("s"), a feed line ("b")
// or a pending feed line ("p"); the answer lists the pairs made as "feed>statement" by position.
TEST_F(BankTest, ReconcilePassesAndTheirOrder) {
  struct L {
    char kind;
    std::string_view day;
    std::int64_t cents;
    std::string_view payee;
    // Set for a statement line that has already taken in a feed line before the test begins.
    bool absorbed = false;
  };
  struct Case {
    const char* name;
    std::vector<L> lines;
    const char* want;
  };
  // Equal amounts are paired first, by the same payee and then by any; what is left of the pending
  // lines is then tried with a tip. Three days apart still pairs, as 2026-03-05 with 2026-03-08 in
  // the last case, and four days do not. A tip may reach 35% of the pending charge: for -2000 that
  // is 700, so -2700 pairs and -2701 does not. The last case shows the order: the tip candidate at
  // -2400 has the right payee, but the equal amount wins with another one.
  const Case cases[] = {
      {"same payee, two days apart",
       {{'s', "2026-03-03", -1500, "COFFEE"}, {'b', "2026-03-05", -1500, "Coffee Shop"}},
       "1>0"},
      {"any payee: the nearer, though later in order",
       {{'s', "2026-03-02", -1500, "RENT A"},
        {'s', "2026-03-04", -1500, "LOAN B"},
        {'b', "2026-03-05", -1500, "ZZZ"}},
       "2>1"},
      {"same payee before any payee, though farther",
       {{'s', "2026-03-05", -1500, "OTHER"},
        {'s', "2026-03-07", -1500, "ACME"},
        {'b', "2026-03-05", -1500, "ACME"}},
       "2>1"},
      {"equal distance: the earlier day",
       {{'s', "2026-03-06", -1500, "ACME"},
        {'s', "2026-03-04", -1500, "ACME"},
        {'b', "2026-03-05", -1500, "ACME"}},
       "2>1"},
      {"equal distance and day: the lower id",
       {{'s', "2026-03-04", -1500, "ACME"},
        {'s', "2026-03-04", -1500, "ACME"},
        {'b', "2026-03-05", -1500, "ACME"}},
       "2>0"},
      {"feed lines in order: the first takes the statement line",
       {{'b', "2026-03-05", -1500, "ACME"},
        {'s', "2026-03-06", -1500, "ACME"},
        {'b', "2026-03-06", -1500, "ACME"}},
       "0>1"},
      {"four days apart",
       {{'s', "2026-03-01", -1500, "ACME"}, {'b', "2026-03-05", -1500, "ACME"}},
       ""},
      {"absorbed lines are no candidates",
       {{'s', "2026-03-05", -1500, "ACME", true}, {'b', "2026-03-05", -1500, "ACME"}},
       ""},
      {"a tip on a pending charge",
       {{'p', "2026-03-05", -2000, "DINER"}, {'s', "2026-03-07", -2400, "Diner"}},
       "0>1"},
      {"a tip of 35%",
       {{'p', "2026-03-05", -2000, "DINER"}, {'s', "2026-03-07", -2700, "DINER"}},
       "0>1"},
      {"a tip past 35%",
       {{'p', "2026-03-05", -2000, "DINER"}, {'s', "2026-03-07", -2701, "DINER"}},
       ""},
      {"tips only on pending charges",
       {{'b', "2026-03-05", -2000, "DINER"}, {'s', "2026-03-07", -2400, "DINER"}},
       ""},
      {"tips need the same payee",
       {{'p', "2026-03-05", -2000, "DINER"}, {'s', "2026-03-07", -2400, "GARAGE"}},
       ""},
      {"tips: the first in order, not the nearest",
       {{'s', "2026-03-02", -2400, "DINER"},
        {'s', "2026-03-05", -2200, "DINER"},
        {'p', "2026-03-05", -2000, "DINER"}},
       "2>0"},
      {"equal amounts go before tips",
       {{'s', "2026-03-02", -2400, "DINER"},
        {'s', "2026-03-08", -2000, "GARAGE"},
        {'p', "2026-03-05", -2000, "DINER"}},
       "2>1"},
  };
  // Runs on across the cases, because they share one store and must not repeat an external id or a
  // key.
  int n = 0;
  for (const auto& c : cases) {
    // Every case has an account of its own, and the reconciling below is done per account, so
    // lines left by earlier cases cannot be paired.
    const auto a = account(c.name);
    std::vector<std::int64_t> ids;
    for (const auto& l : c.lines) {
      const std::string id = "c" + std::to_string(n++);
      const bool fed = l.kind != 's';
      const std::string key = (fed ? "bank|item1|" : "statement ") + id;
      ids.push_back(put(Line(a)
                            .day(l.day)
                            .cents(l.cents)
                            .payee(l.payee)
                            .key(key)
                            .external(fed ? std::optional<std::string_view>(id) : std::nullopt)
                            .pending(l.kind == 'p')));
      // The category names the feed line's position. A merge carries it over to the statement
      // line, which has none, so it later tells which feed line was taken in.
      if (fed) file(ids.back(), "from " + std::to_string(ids.size() - 1));
      if (l.absorbed) set(ids.back(), "absorbed_bank = 1");
    }
    auto merged = fin_db::bank::reconcile_bank(*db, ledger::AccountId{a});
    ASSERT_TRUE(merged) << merged.error().text();
    std::string pairs;
    for (std::size_t i = 0; i < ids.size(); ++i) {
      // A line that was absorbed from the start also has the flag set, so it is left out here;
      // otherwise it would be listed as a pair that was never made.
      if (c.lines[i].kind != 's' || c.lines[i].absorbed || cell(ids[i], "absorbed_bank") != "1")
        continue;
      if (!pairs.empty()) pairs += ' ';
      // Cuts off "from ", five characters: "from 1" on the statement line at position 0 becomes
      // "1>0".
      pairs += category_of(ids[i]).substr(5) + ">" + std::to_string(i);
    }
    EXPECT_EQ(pairs, c.want) << c.name;
    // Each pair has one ">", so the count answered must agree with the pairs found on the lines.
    EXPECT_EQ(*merged, static_cast<std::uint64_t>(std::count(pairs.begin(), pairs.end(), '>')))
        << c.name;
  }
}

TEST_F(BankTest, AReconciledFeedLineIsGoneForGood) {
  const auto a = account();
  const auto kept = put(Line(a).day("2026-03-03").key("statement"));
  // Two days after the statement line and of the same amount, so the two are merged.
  put(Line(a).payee("Coffee Shop").key("bank|item1|E1").external("E1"));
  EXPECT_EQ(fin_db::bank::reconcile_bank(*db, ledger::AccountId{a}).value(), 1u);
  // The statement line survives under its own id and is marked as having absorbed a bank line; the
  // feed line's row is gone.
  EXPECT_EQ(q("SELECT id, absorbed_bank FROM txn"), std::to_string(kept) + "|1");
  EXPECT_EQ(q("SELECT external_id, account_id FROM bank_reconciled"), "E1|" + std::to_string(a));
  // The bank may send the same change again; the recorded id stops it from coming back as a new
  // line beside the statement line.
  EXPECT_EQ(apply({feed(a, "E1", "2026-03-05", -1500)}), (Applied{0, 0, 0}));
  // With the feed line gone there is nothing left to pair, so a second run answers 0.
  EXPECT_EQ(fin_db::bank::reconcile_bank(*db, ledger::AccountId{a}).value(), 0u);
}

}  // namespace
}  // namespace fin_db::testing

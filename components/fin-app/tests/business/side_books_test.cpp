/*
 * Checks how lines and accounts are put on the business or personal side, and how that choice then
 * filters the cash flow and category views. A side set on a line stands apart from its account's
 * side, and a line without one follows the account. Moving a line can also store a rule for its
 * merchant in the side_rules setting. The closed_months setting blocks moves that would change a
 * closed month, and the views ignore the side until business_enabled is set, so the order of setup
 * steps matters in these tests.
 */
#include "fin_app/business/side_books.hpp"
#include "app_fixture.hpp"
#include "fin_db/sides.hpp"

namespace fin_app::testing {
namespace {

using fin_db::sides::Side;

class SideBooksTest : public AppTest {};

TEST_F(SideBooksTest, MovingALineChecksItsArgumentsInOrder) {
  const auto acct = account("Checking");
  const auto id = line(acct, "2026-02-10", -1250, "ADOBE CREATIVE CLOUD 123");
  set("closed_months", R"(["2026-01"])");
  // The line helper still adds to a month that is already closed; only the move is refused.
  const auto in_january = line(acct, "2026-01-10", -100, "ADOBE");
  // Turns a successful result into text, so successes and refusals can be compared with the same
  // kind of string.
  const auto count = [](std::uint64_t n) { return std::to_string(n); };
  // The side is read at the command edge.
  const std::tuple<std::int64_t, std::optional<Side>, std::string> cases[] = {
      {id, Side::Business, "0"},
      {999, Side::Business, "No such transaction."},
      {in_january, Side::Business,
       "January 2026 is closed. Reopen it on the Close page to change it."},
      {id, std::nullopt, "0"},
  };
  // The cases share one database and run in sequence: the first gives the line a side that the
  // last one takes away.
  for (const auto& [txn, side, want] : cases) {
    SCOPED_TRACE(want);
    EXPECT_EQ(outcome(fin_app::side_books::move_txn_side(*app, txn, side, false), count), want);
  }
  EXPECT_FALSE(fin_db::sides::txn_sides(db())->contains(id));  // the last case cleared it again
}

TEST_F(SideBooksTest, RememberingLearnsTheMerchantStemInByteOrder) {
  const auto acct = account("Checking");
  const auto a = line(acct, "2026-02-10", -1250, "Zoom Video Communications");
  const auto b = line(acct, "2026-02-11", -900, "Adobe Creative Cloud");
  ASSERT_TRUE(fin_app::side_books::move_txn_side(*app, a, Side::Business, true));
  ASSERT_TRUE(fin_app::side_books::move_txn_side(*app, b, Side::Personal, true));
  // Zoom was remembered first but adobe is written first, since the rules are kept sorted by their
  // lowercased stem.
  EXPECT_EQ(setting("side_rules"),
            R"({"adobe creative cloud":"personal","zoom video communications":"business"})");
  // Remembering also sets the side on the moved line itself, and the later Adobe move leaves it
  // alone.
  EXPECT_EQ(fin_db::sides::txn_sides(db())->at(a), fin_db::sides::Side::Business);
  ASSERT_TRUE(fin_app::side_books::move_txn_side(*app, a, std::nullopt,
                                                 true));  // no side: the stem's rule goes
  EXPECT_EQ(setting("side_rules"), R"({"adobe creative cloud":"personal"})");
}

TEST_F(SideBooksTest, AnAccountCannotMoveWhileItsFollowingLinesAreClosed) {
  const auto acct = account("Card");
  const auto own = line(acct, "2026-01-05", -100, "Lunch");
  // This must come before January is closed, or the move itself would be refused.
  ASSERT_TRUE(fin_app::side_books::move_txn_side(*app, own, Side::Personal, false));
  set("closed_months", R"(["2026-01"])");
  EXPECT_EQ(outcome(fin_app::side_books::set_account_side(*app, acct, Side::Business)),
            "ok");  // its January line has its own side
  // This line has no side of its own, so moving the account would now change a closed month.
  line(acct, "2026-01-20", -200, "Printer paper");
  EXPECT_EQ(outcome(fin_app::side_books::set_account_side(*app, acct, Side::Personal)),
            "January 2026 is closed. Reopen it on the Close page to change it.");
  // The refused move leaves the account on the side set by the earlier successful call.
  EXPECT_EQ(fin_db::sides::account_sides(db())->at(acct), fin_db::sides::Side::Business);
}

TEST_F(SideBooksTest, TheSideFiltersTheViewsOnlyWhileBusinessIsOn) {
  const auto personal = account("Checking");
  const auto business = account("Business card");
  ASSERT_TRUE(fin_app::side_books::set_account_side(*app, business, Side::Business));
  line(personal, "2026-02-03", -5000, "Grocer", "Groceries");
  line(business, "2026-02-04", -3000, "Adobe", "Software");
  const auto flow = [](const std::vector<PeriodRow>& rows) {
    std::string out;
    for (const auto& r : rows) out += r.period + ":" + std::to_string(r.spending_cents) + " ";
    return out;
  };
  const auto names = [](const std::vector<CategoryRow>& rows) {
    std::string out;
    for (const auto& r : rows) out += r.category + " ";
    return out;
  };
  // While business is off, asking for Business gives the same rows as asking for no side at all.
  EXPECT_EQ(outcome(fin_app::side_books::side_cash_flow(*app, day("2026-02-01"), day("2026-02-28"),
                                                        Grain::Month, Side::Business),
                    flow),
            outcome(fin_app::side_books::side_cash_flow(*app, day("2026-02-01"), day("2026-02-28"),
                                                        Grain::Month, std::nullopt),
                    flow));
  EXPECT_EQ(outcome(fin_app::side_books::side_categories(*app, day("2026-02-10"), Grain::Month,
                                                         false, Side::Business),
                    names),
            "Groceries Software ");
  set("business_enabled", "1");
  EXPECT_EQ(outcome(fin_app::side_books::side_categories(*app, day("2026-02-10"), Grain::Month,
                                                         false, Side::Business),
                    names),
            "Software ");
  // The checking account was never given a side, yet its 5,000 counts as personal; the 3,000 on
  // the business card is left out.
  EXPECT_EQ(outcome(fin_app::side_books::side_cash_flow(*app, day("2026-02-01"), day("2026-02-28"),
                                                        Grain::Month, Side::Personal),
                    flow),
            "2026-02:5000 ");
}

}  // namespace
}  // namespace fin_app::testing

// The business books over a real store: the side rules run for real, Schedule C, the estimated
// payments and the withholding entries, with what a stored text that does not read or a failing
// store must not destroy.
#include <gmock/gmock.h>

#include <algorithm>

#include "app_fixture.hpp"
#include "fin_app/books/txn_history.hpp"
#include "fin_app/business/est_payments.hpp"
#include "fin_app/business/prior_year_tax.hpp"
#include "fin_app/business/schedule_c.hpp"
#include "fin_app/business/side_books.hpp"
#include "fin_app/business/withholding.hpp"
#include "fin_app/household/household_app.hpp"
#include "fin_core/json.hpp"
#include "fin_db/lines.hpp"
#include "fin_db/sides.hpp"
#include "program_log.hpp"

namespace fin_app::testing {
namespace {

using fin_db::sides::Side;
using fin_db::sides::SideBy;

// Reads a line's side and category back from the store in short text form, so that the tests can
// state what a call did to a line and who did it.
class BusinessBooks : public AppTest {
 protected:
  // The result is the line's own side, with "/rule" or "/refund" after it when something other
  // than a person placed it. A bare "business" therefore means by hand, and "-" means the line has
  // no side of its own and follows its account.
  std::string side_of(std::int64_t id) {
    const auto own = fin_db::sides::txn_sides(db());
    const auto by = fin_db::sides::txn_side_by(db());
    if (!own || !by) return "error";
    const auto o = own->find(id);
    if (o == own->end()) return "-";
    const auto b = by->find(id);
    return std::string(o->second.text()) +
           (b == by->end() ? "" : "/" + std::string(b->second.text()));
  }
  // "-" stands for a line without a category and "error" for a failed read, so the two can't be
  // confused.
  std::string category_of(std::int64_t id) {
    const auto line = fin_db::lines::get_txn(db(), id);
    return line ? line->category.value_or("-") : "error";
  }
};

// A rule's side is stored on a line only where it differs from what the account already gives. A
// line whose rule agrees with the account has its own side cleared, which is why "acme corp"
// leaves `online` with "-".
TEST_F(BusinessBooks, TheRulesPlaceEachLineTheLongestWholeWordRuleGives) {
  const auto checking = account("Checking");
  const auto biz = account("Biz card");
  ASSERT_TRUE(
      fin_db::sides::set_account_side(db(), fin_db::ledger::AccountId{biz}, Side::Business));
  const auto online = line(checking, "2026-02-01", -100, "ACME CORP ONLINE");
  const auto corporation = line(checking, "2026-02-02", -100, "ACME CORPORATION");
  const auto on_biz = line(biz, "2026-02-03", -100, "ACME");
  const auto by_hand = line(checking, "2026-02-04", -100, "ACME CORP");
  const auto refund = line(checking, "2026-02-05", 100, "ACME CORP");
  const auto closed = line(checking, "2026-01-06", -100, "ACME CORPORATION");
  const auto stranger = line(checking, "2026-02-07", -100, "Grocer");
  // Three starting marks that the run must treat differently: placed by a rule, which may be
  // changed; placed by hand; and placed as a refund. The last two are off limits to the rules.
  ASSERT_TRUE(fin_db::sides::set_txn_side_by(
      db(), online, std::pair{Side(Side::Business), SideBy(SideBy::Rule)}));
  ASSERT_TRUE(fin_db::sides::set_txn_side(db(), by_hand, Side::Business));
  ASSERT_TRUE(fin_db::sides::set_txn_side_by(
      db(), refund, std::pair{Side(Side::Business), SideBy(SideBy::Refund)}));
  set("closed_months", R"(["2026-01"])");
  set("side_rules", R"({"acme":"business","acme corp":"personal"})");

  const auto run = fin_app::side_books::apply_side_rules(*app);
  ASSERT_TRUE(run) << run.error().text();
  // The two changed lines are `online`, which loses its side, and `corporation`, which gains one.
  // Lines that already stand right are not counted.
  EXPECT_EQ(*run, 2u);
  const std::pair<std::int64_t, std::string> want[] = {
      {online, "-"},                   // "acme corp" wins and agrees with the account
      {corporation, "business/rule"},  // not a whole word of "acme corp": "acme" holds
      {on_biz, "-"},                   // the rule agrees with its business account
      {by_hand, "business"},           // by hand: never touched
      {refund, "business/refund"},     // placed by the refund marker: never touched
      {closed, "-"},                   // its month is closed
      {stranger, "-"},
  };
  for (const auto& [id, side] : want) EXPECT_EQ(side_of(id), side) << id;
  // The newest entry comes first, and the change is put down to the rule and not to a person.
  const auto history = fin_app::txn_history::transaction_history(*app, corporation);
  ASSERT_TRUE(history && !history->empty());
  EXPECT_EQ(history->front().who, "A rule");
  EXPECT_EQ(*fin_app::side_books::apply_side_rules(*app), 0u);  // nothing left to change

  // Forgetting the stem "acme" by moving a line to no side with remember: the other lines
  // placed by that rule go back to their account.
  const auto more = line(checking, "2026-02-08", -100, "ACME");
  // The line was added after the last run, so the rule for "acme" has not reached it yet.
  EXPECT_EQ(side_of(more), "-");
  const auto moved = fin_app::side_books::move_txn_side(*app, more, Side::Business, true);
  ASSERT_TRUE(moved);
  EXPECT_EQ(*moved, 0u);  // "acme" was already business; the line itself is by hand now
  // No side with remember does two things: it clears this line and removes the rule the line's
  // name gives. `corporation` was held by that rule alone, so it is the one other line counted.
  const auto forgot = fin_app::side_books::move_txn_side(*app, more, std::nullopt, true);
  ASSERT_TRUE(forgot);
  EXPECT_EQ(*forgot, 1u);  // `corporation` back to none
  EXPECT_EQ(side_of(corporation), "-");
  // The rule with the longer stem is a separate entry and stays.
  EXPECT_EQ(setting("side_rules"), R"({"acme corp":"personal"})");
}

// Remember stores the merchant's name as a rule and applies it at once. The returned number leaves
// out the line that was moved: three lines share the name, and the answer is 2.
TEST_F(BusinessBooks, RememberingMovesTheMerchantsOtherLinesAndCountsThem) {
  const auto checking = account("Checking");
  const auto first = line(checking, "2026-02-01", -1500, "Zoom Video Communications");
  const auto second = line(checking, "2026-02-15", -1500, "ZOOM VIDEO COMMUNICATIONS INC");
  const auto third = line(checking, "2026-03-01", -1500, "Zoom Video Communications");
  const auto moved = fin_app::side_books::move_txn_side(*app, first, Side::Business, true);
  ASSERT_TRUE(moved) << moved.error().text();
  EXPECT_EQ(*moved, 2u);
  EXPECT_EQ(side_of(first), "business");
  // The rule learned from the first line also covers the name with "INC" after it and a different
  // case. These lines carry the rule's mark, so a later change of the rules may undo them, unlike
  // the first one.
  EXPECT_EQ(side_of(second), "business/rule");
  EXPECT_EQ(side_of(third), "business/rule");
  // Empty rules and no rule-placed lines: nothing to read, nothing to do.
  set("side_rules", "{}");
  // Emptying the rules takes back the two lines they had placed. The second run then has no rules
  // and no rule-placed lines left.
  EXPECT_EQ(*fin_app::side_books::apply_side_rules(*app), 2u);
  EXPECT_EQ(*fin_app::side_books::apply_side_rules(*app), 0u);
}

// A run after the last one looks only at the lines written since (with the same rules and closed
// months); it must leave what a run over every line, on a connection that knows nothing of the
// earlier runs, finds nothing to change in.
TEST_F(BusinessBooks, ALaterRunOfTheSideRulesLooksAtTheLinesWrittenSince) {
  const auto checking = account("Checking");
  const auto placed = line(checking, "2026-02-01", -100, "ACME ONE");
  line(checking, "2026-02-02", -100, "Grocer");
  set("side_rules", R"({"acme":"business"})");
  set("closed_months", R"(["2026-01"])");
  ASSERT_EQ(*fin_app::side_books::apply_side_rules(*app), 1u);
  ASSERT_EQ(*fin_app::side_books::apply_side_rules(*app), 0u);

  const auto added = line(checking, "2026-02-03", -100, "ACME TWO");
  // Clearing the side is itself a write to an old line. It must bring `placed` back into view,
  // although the line was added before the last run.
  ASSERT_TRUE(fin_db::sides::set_txn_side_by(db(), placed, std::nullopt));
  const auto in_closed = line(checking, "2026-01-20", -100, "ACME OLD");
  // `added` and `placed` are the two. The January line matches the rule as well, but its month is
  // closed.
  EXPECT_EQ(*fin_app::side_books::apply_side_rules(*app), 2u);
  EXPECT_EQ(side_of(added), "business/rule");
  EXPECT_EQ(side_of(placed), "business/rule");
  EXPECT_EQ(side_of(in_closed), "-");
  EXPECT_EQ(*fin_app::side_books::apply_side_rules(*app), 0u);

  // Other inputs: every line again, those not written since too.
  set("closed_months", "[]");
  // Opening January changes no line, so a run that looked only at newly written lines would miss
  // the one waiting there. The changed setting has to force a full pass.
  EXPECT_EQ(*fin_app::side_books::apply_side_rules(*app), 1u);
  EXPECT_EQ(side_of(in_closed), "business/rule");
  set("side_rules", R"({"acme":"business","grocer":"business"})");
  // The Grocer line dates from before the first run and has not been written since; only a full
  // pass finds it.
  EXPECT_EQ(*fin_app::side_books::apply_side_rules(*app), 1u);

  ASSERT_TRUE(fin_db::sides::set_txn_side(db(), added, Side::Personal));  // by hand: kept
  EXPECT_EQ(*fin_app::side_books::apply_side_rules(*app), 0u);
  // The new connection starts without any memory of the earlier runs and so goes over every line.
  // Its 0 confirms that the shortened runs left nothing undone, and the side set by hand still
  // stands against the rule.
  reopen();
  EXPECT_EQ(*fin_app::side_books::apply_side_rules(*app), 0u);
  EXPECT_EQ(side_of(added), "personal");
}

// Rules that do not read count as none: the next rule learned replaces them, with the text it
// replaced in the log. Rules the store cannot read are never written over.
TEST_F(BusinessBooks, SideRulesThatDoNotReadAreReplacedAndOnesThatCannotBeReadAreKept) {
  fin_app::testing::start_log();
  const auto checking = account("Checking");
  const auto a = line(checking, "2026-02-01", -100, "Adobe Creative Cloud");
  const auto b = line(checking, "2026-02-02", -100, "Adobe Creative Cloud");
  // This line looks as if an earlier, readable set of rules had placed it.
  ASSERT_TRUE(fin_db::sides::set_txn_side_by(
      db(), b, std::pair{Side(Side::Business), SideBy(SideBy::Rule)}));
  set("side_rules", R"({"adobe creative cloud":["sideways"]})");
  // With "{}" in the test above, the run took rule-placed lines back. An unreadable text must not
  // do that: it says nothing about what the rules were, so `b` keeps its side.
  EXPECT_EQ(*fin_app::side_books::apply_side_rules(*app), 0u);
  EXPECT_EQ(side_of(b), "business/rule");  // what the rules placed stays
  EXPECT_TRUE(fin_app::side_books::side_rules(*app)->empty());
  // The answer is 0 because the only other line of this merchant is already on the business side.
  EXPECT_EQ(*fin_app::side_books::move_txn_side(*app, a, Side::Business, true), 0u);
  EXPECT_EQ(setting("side_rules"), R"({"adobe creative cloud":"business"})");
  EXPECT_EQ(side_of(a), "business");
  EXPECT_EQ(side_of(b), "business/rule");
  EXPECT_THAT(fin_app::testing::log_tail(5),
              ::testing::ContainsRegex("WARN .*saved side rules are unreadable: .*sideways"));

  // From here on the read of this setting itself fails, and reading, applying and moving all hand
  // on the store's message.
  fail_reading("side_rules");
  EXPECT_EQ(outcome(fin_app::side_books::side_rules(*app), [](const auto&) { return "read"; }),
            "database error: integer overflow");
  EXPECT_EQ(outcome(fin_app::side_books::apply_side_rules(*app),
                    [](auto n) { return std::to_string(n); }),
            "database error: integer overflow");
  // The rules are needed for remember, so the failure has to come before the line is touched.
  // Below, `a` is still on the business side although this call asked for personal.
  EXPECT_EQ(outcome(fin_app::side_books::move_txn_side(*app, a, Side::Personal, true),
                    [](auto n) { return std::to_string(n); }),
            "database error: integer overflow");
  // Lets the setting be read again, so that the checks below can see what is really stored.
  read_settings_again();
  EXPECT_EQ(setting("side_rules"), R"({"adobe creative cloud":"business"})");
  EXPECT_EQ(side_of(a), "business");
}

TEST_F(BusinessBooks, OnlyAMissingLineIsNoSuchTransaction) {
  const auto checking = account("Checking");
  const auto a = line(checking, "2026-02-01", -100, "Adobe");
  // SQLite runs this trigger before any update of the side column and aborts it with the given
  // text. That makes the write fail while the line itself exists and can be read.
  ASSERT_EQ(sql("CREATE TRIGGER side_stuck BEFORE UPDATE OF side ON txn "
                "BEGIN SELECT RAISE(ABORT, 'disk is full'); END;"),
            "");
  const auto r = fin_app::side_books::move_txn_side(*app, a, Side::Business, false);
  ASSERT_FALSE(r);
  // A failed write must keep its own message. Reporting it as a missing line would hide the real
  // cause.
  EXPECT_NE(r.error().text(), "No such transaction.");
  EXPECT_NE(r.error().text().find("disk is full"), std::string::npos) << r.error().text();
  // An id no line has; this is the one case that earns the message.
  EXPECT_EQ(fin_app::side_books::move_txn_side(*app, a + 100, Side::Business, false).error().text(),
            "No such transaction.");
}

// The report takes the business side's lines of one year, groups the spending by form line and
// subtracts the deductible part from the receipts. Three lines are there to be left out: the tax
// payment, the personal groceries and the one from 2025.
TEST_F(BusinessBooks, ScheduleCSumsTheBusinessSideOnItsLines) {
  const auto checking = account("Checking");
  const auto biz = account("Biz");
  ASSERT_TRUE(fin_app::side_books::set_account_side(*app, biz, Side::Business));
  line(biz, "2026-01-10", 500000, "Client", "Consulting");
  line(biz, "2026-02-01", -1999, "Adobe", "Software");
  line(biz, "2026-02-02", -1999, "Bistro", "Business meals");
  line(biz, "2026-02-03", -40000, "IRS USATAXPYMT", "Estimated tax");
  line(checking, "2026-02-04", -7000, "Grocer", "Groceries");
  line(biz, "2025-12-30", -9999, "Adobe", "Software");  // another year
  const auto json = [](const fin_ledger::schedule_c::ScheduleC& r) {
    return fin_core::json::write(fin_ledger::schedule_c::to_json(r));
  };
  // Meals are deductible by half, rounded down: 1999 becomes 999. Expenses are then 1999 + 999 =
  // 2998 and the profit is 500000 - 2998 = 497002. The estimated tax of 40000 appears nowhere, as
  // it is not a business expense here.
  EXPECT_EQ(
      outcome(schedule_c::report(*app, 2026), json),
      R"({"year":2026,"grossReceiptsCents":500000,"income":[{"category":"Consulting","cents":500000}],)"
      R"("lines":[{"line":"18","label":"Office expense","cents":1999,"deductibleCents":1999,"categories":[{"category":"Software","cents":1999}]},)"
      R"({"line":"24b","label":"Deductible meals","cents":1999,"deductibleCents":999,"categories":[{"category":"Business meals","cents":1999}]}],)"
      R"("expensesCents":2998,"netProfitCents":497002})");

  // The chosen line is trimmed before it is looked up, and a number the form list does not have is
  // refused.
  const std::pair<std::optional<std::string_view>, std::string> choices[] = {
      {" 27a ", "ok"}, {"19", "There is no Schedule C line 19."}};
  for (const auto& [chosen, want] : choices)
    EXPECT_EQ(outcome(schedule_c::set_line(*app, "Software", chosen)), want);
  EXPECT_EQ(outcome(schedule_c::set_line(*app, "  ", "18")), "Choose a category.");
  // Only the accepted choice is stored, in its trimmed form; the refused 19 has not replaced it.
  EXPECT_EQ(setting("schedule_c_map"), R"({"Software":"27a"})");
  const auto mapped = schedule_c::report(*app, 2026);
  ASSERT_TRUE(mapped);
  EXPECT_EQ(mapped->lines.back().line, "27a");
  // The year is checked before any book is read into a report.
  EXPECT_EQ(outcome(schedule_c::report(*app, 40000), json), "Choose a year.");
  // The tax the business paid, month by month.
  EXPECT_EQ(*schedule_c::business_tax_paid(*app, day("2026-01-01"), day("2026-12-31")), 40000);
  EXPECT_EQ(*schedule_c::business_tax_paid(*app, day("2026-03-01"), day("2026-03-31")), 0);

  // A map that does not read counts as empty; the next choice replaces it.
  fin_app::testing::start_log();
  set("schedule_c_map", R"(["Software"])");
  EXPECT_EQ(schedule_c::report(*app, 2026)->lines.front().line, "18");  // reads as no choices
  EXPECT_EQ(outcome(schedule_c::set_line(*app, "Ads", "8")), "ok");
  // The old text is not merged in; the new choice stands alone.
  EXPECT_EQ(setting("schedule_c_map"), R"({"Ads":"8"})");
  EXPECT_THAT(fin_app::testing::log_tail(5),
              ::testing::ContainsRegex("WARN .*saved Schedule C lines are unreadable: .*Software"));
  fail_reading("schedule_c_map");
  EXPECT_EQ(outcome(schedule_c::report(*app, 2026), json), "database error: integer overflow");
  // Removing a choice needs the stored map as well, so it fails too instead of starting from an
  // empty one.
  EXPECT_EQ(outcome(schedule_c::set_line(*app, "Software", std::nullopt)),
            "database error: integer overflow");
}

// Recording a payment changes two things, the saved list and the category of the bank line, and
// both must happen or neither. The found payments are the likely lines that are not in the list
// yet.
TEST_F(BusinessBooks, RecordingAFoundPaymentFilesItsLineWithTheListAtOnce) {
  const auto checking = account("Checking");
  const auto federal = line(checking, "2026-04-14", -250000, "IRS USATAXPYMT 123", "Groceries");
  const auto state =
      line(checking, "2026-06-12", -80000, "CA FRANCHISE TAX BD", "State income tax");
  line(checking, "2026-01-15", -1000, "IRS USATAXPYMT", std::nullopt);  // tax year 2025
  line(checking, "2026-05-01", 1000, "IRS USATAXPYMT", std::nullopt);   // money in
  line(checking, "2026-05-02", -1000, "IRS TREAS 310", "Transfer");     // a transfer
  // Puts the found payments on one line of text as "id:kind:cents", in the order given. A failure
  // shows its message in the same place.
  const auto found_ids = [&](std::int32_t year) {
    const auto found = est_payments::found(*app, year);
    if (!found) return found.error().text();
    std::string out;
    for (const auto& f : *found)
      out += std::to_string(f.txn_id) + ":" + std::string(f.kind) + ":" + std::to_string(f.cents) +
             " ";
    return out;
  };
  // The January payment belongs to tax year 2025 and is missing here; money in and the transfer
  // are left out as well. The amounts are positive although the lines are negative.
  EXPECT_EQ(found_ids(2026),
            std::to_string(federal) + ":federal:250000 " + std::to_string(state) + ":state:80000 ");

  const auto show = [](const est_payments::EstPayment& p) {
    return fin_core::json::write(fin_ledger::est_payments::to_json(p));
  };
  // The kind is trimmed and lower-cased before it is stored. The last argument ties the payment to
  // its bank line.
  EXPECT_EQ(
      outcome(est_payments::add(*app, 2026, "2026-04-14", 250000, " Federal ", federal), show),
      R"({"id":1,"year":2026,"day":"2026-04-14","cents":250000,"kind":"federal","txnId":)" +
          std::to_string(federal) + "}");
  // The line was under Groceries; recording it moved it, so it no longer counts as everyday
  // spending.
  EXPECT_EQ(category_of(federal), "Estimated tax");
  // A bank line can be counted once across all years, so another year and amount do not get around
  // the check.
  EXPECT_EQ(outcome(est_payments::add(*app, 2027, "2027-04-14", 1, "", federal), show),
            "That payment is already counted.");
  ASSERT_TRUE(est_payments::add(*app, 2026, "2026-06-12", 80000, "state", state));
  EXPECT_EQ(category_of(state), "State income tax");  // already a tax-payment category
  EXPECT_EQ(found_ids(2026), "");
  // The federal and state amounts are kept apart, in that order.
  EXPECT_EQ(*est_payments::paid_for_year(*app, 2026), (est_payments::Paid{250000, 80000}));

  // The list cannot be saved: the line keeps its category too.
  const auto other = line(checking, "2026-09-14", -1000, "EFTPS", "Groceries");
  // The trigger blocks one setting only. The category change would go through by itself, which
  // makes it visible if it is not undone together with the list.
  ASSERT_EQ(
      sql("CREATE TRIGGER list_stuck BEFORE UPDATE ON setting WHEN NEW.key = 'estimated_payments' "
          "BEGIN SELECT RAISE(ABORT, 'disk is full'); END;"),
      "");
  EXPECT_FALSE(est_payments::add(*app, 2026, "2026-09-14", 1000, "federal", other));
  EXPECT_EQ(category_of(other), "Groceries");
  // The trigger has to go before the removal below, which saves the same list.
  ASSERT_EQ(sql("DROP TRIGGER list_stuck"), "");

  EXPECT_EQ(outcome(est_payments::remove(*app, 1)), "ok");
  EXPECT_EQ(outcome(est_payments::remove(*app, 1)), "That payment isn't recorded.");
  // The removed payment is on offer again, and so is the one whose recording failed. The state
  // payment is still recorded and stays out.
  EXPECT_EQ(found_ids(2026), std::to_string(federal) + ":federal:250000 " + std::to_string(other) +
                                 ":federal:1000 ");
  EXPECT_EQ(category_of(federal), "Estimated tax");  // removing leaves the line's category
}

// A list that does not read counts as empty: removing finds nothing, the next payment recorded
// replaces it, and the text replaced is in the log. A list the store cannot read is kept.
TEST_F(BusinessBooks, PaymentsThatDoNotReadAreReplacedAndOnesThatCannotBeReadAreKept) {
  fin_app::testing::start_log();
  const auto list = [](const std::vector<est_payments::EstPayment>& l) {
    return std::to_string(l.size());
  };
  set("estimated_payments", R"([{"id":"lost"}])");
  EXPECT_EQ(outcome(est_payments::of_year(*app, 2026), list), "0");
  EXPECT_EQ(outcome(est_payments::remove(*app, 1)), "That payment isn't recorded.");
  // A removal that finds nothing must not save the empty list it worked with, or the old text
  // would be lost without any new payment to show for it.
  EXPECT_EQ(setting("estimated_payments"), R"([{"id":"lost"}])");
  const auto added = est_payments::add(*app, 2026, "2026-04-15", 100, "federal", std::nullopt);
  ASSERT_TRUE(added) << added.error().text();
  // One payment, not two: the unreadable entry was replaced and not carried along.
  EXPECT_EQ(outcome(est_payments::of_year(*app, 2026), list), "1");
  EXPECT_THAT(fin_app::testing::log_tail(5),
              ::testing::ContainsRegex("WARN .*saved estimated payments are unreadable: .*lost"));
  fail_reading("estimated_payments");
  EXPECT_EQ(outcome(est_payments::of_year(*app, 2026), list), "database error: integer overflow");
  // Had the failed read been taken for an empty list, this call would have written over the real
  // one.
  EXPECT_EQ(outcome(est_payments::add(*app, 2026, "2026-04-15", 100, "federal", std::nullopt),
                    [](const auto&) { return "added"; }),
            "database error: integer overflow");
}

// Person and label together are the key. "Acme salary" for person 0 is recorded twice: the second
// amounts replace the first, and the entry keeps its place ahead of "Salary".
TEST_F(BusinessBooks, WithholdingEntriesAreKeptPerPersonAndLabel) {
  const auto entries = [&] {
    return outcome(withholding::load(*app),
                   [](const auto& list) { return fin_plan::withholding::write_entries(list); });
  };
  EXPECT_EQ(entries(), "[]");
  ASSERT_TRUE(withholding::record(*app, "Acme salary", 0, 1000000, 200000));
  ASSERT_TRUE(withholding::record(*app, "Salary", 1, 5000, 0));
  ASSERT_TRUE(withholding::record(*app, "Acme salary", 0, 1100000, 210000));
  EXPECT_EQ(entries(),
            R"([{"label":"Acme salary","person":0,"federalCents":1100000,"stateCents":210000},)"
            R"({"label":"Salary","person":1,"federalCents":5000,"stateCents":0}])");
  set("withholding", "{}");
  // Unlike the payments above, an unreadable withholding text is an error both for reading and for
  // recording, and it is left as it was.
  EXPECT_TRUE(entries().starts_with("saved withholding is unreadable: "));
  EXPECT_TRUE(outcome(withholding::record(*app, "Salary", 1, 1, 1))
                  .starts_with("saved withholding is unreadable: "));
  EXPECT_EQ(setting("withholding"), "{}");
}

// A single filer in a state without income tax, with a salary of 100,000 dollars (5,000 of it
// put into a retirement plan) and a shop the plan expects 40,000 dollars from.
constexpr std::string_view kFiler =
    R"({"people":[{"id":"p1","name":"Ann","birthDate":"1980-01-02","retireAge":65,"ssAnnualCents":0}],)"
    R"("streams":[{"id":"s1","label":"Acme salary","person":0,"annualCents":10000000,"contributionCents":500000},)"
    R"({"id":"s2","label":"Shop","person":0,"annualCents":4000000,"selfEmployed":true}],)"
    R"("filing":"single","state":"TX","spendingCents":1,"cashCents":2,"taxableCents":3,"traditionalCents":4,"rothCents":5})";

// Sets up books in which each source of the estimate holds something to count, with near misses
// beside it. The tests then compare the app's answer with the plan library's own estimate for
// inputs written out by hand.
class QuarterlyEstimate : public BusinessBooks {
 protected:
  void SetUp() override {
    BusinessBooks::SetUp();
    const auto shop = account("Shop card");
    ASSERT_TRUE(
        fin_db::sides::set_account_side(db(), fin_db::ledger::AccountId{shop}, Side::Business));
    // Two lines must not reach the profit: this one is from last year, and the one on Checking is
    // personal. What counts is 2000000 - 300000 = 1700000.
    line(shop, "2025-12-30", 5000000, "Last year's client", "Consulting");
    line(shop, "2026-02-10", 2000000, "Client", "Consulting");
    line(shop, "2026-03-01", -300000, "Editor", "Software");
    line(account("Checking"), "2026-03-02", 900000, "Personal", "Consulting");
    set(household::kSetting, kFiler);
    // The year given with a payment decides where it counts. The 777 recorded for 2025 has to stay
    // out of the 2026 estimate, so the state amount paid is 0.
    ASSERT_TRUE(est_payments::add(*app, 2026, "2026-01-14", 100000, "federal", std::nullopt));
    ASSERT_TRUE(est_payments::add(*app, 2025, "2025-09-15", 777, "state", std::nullopt));
    ASSERT_TRUE(withholding::record(*app, "Acme salary", 0, 1000000, 0));
  }

  // What the estimate must be given these books on 2026-03-15.
  fin_plan::quarterly::Inputs expected() {
    // The streams are stored in the fixture and not in a local, so they outlive this call whether
    // the inputs copy them or only refer to them.
    streams_ = withholding::income_streams(*household::Household::deserialize(kFiler));
    return {.today = day("2026-03-15"),
            .filing = fin_plan::tax::federal::FilingStatus::Single,
            .state = "TX",
            .people = 1,
            .streams = streams_,
            .profit_so_far = 2000000 - 300000,
            .paid_federal_cents = 100000,
            .paid_state_cents = 0,
            .withheld_by_check = 1000000,
            .prior = std::nullopt};
  }
  // The estimate as the app makes it from the stored books, or the message when it refuses.
  std::string estimate_json() {
    return outcome(schedule_c::quarterly_estimate(*app),
                   [](const auto& e) { return fin_core::json::write(to_json(e)); });
  }
  // The same calculation without the app. If the two texts agree, the app gathered the right
  // inputs; whether the tax itself is right is not decided here.
  std::string pure_json(const fin_plan::quarterly::Inputs& in) {
    const auto e = fin_plan::quarterly::estimate(in);
    return e ? fin_core::json::write(to_json(*e)) : e.error();
  }

  std::vector<fin_plan::wage_streams::IncomeStream> streams_;
};

// The first checks name the figures that come from separate places, so a mismatch points at its
// source. The comparison of the full text then covers the rest.
TEST_F(QuarterlyEstimate, TheBooksHouseholdPaymentsAndWithholdingMeetInTheEstimate) {
  const auto got = schedule_c::quarterly_estimate(*app);
  ASSERT_TRUE(got) << got.error().text();
  EXPECT_EQ(got->year, 2026);
  // The days include today: 31 for January, 28 for February and 15 for March make 74.
  EXPECT_EQ(got->days_counted, 74);
  EXPECT_EQ(got->profit_so_far_cents, 1700000);
  EXPECT_EQ(got->withheld_federal_cents, 1000000);
  ASSERT_TRUE(got->from_plan);
  // This is the plan's yearly figure for the self-employed stream, 40,000 dollars, and is separate
  // from the profit booked so far.
  EXPECT_EQ(got->from_plan->profit_cents, 4000000);
  EXPECT_EQ(estimate_json(), pure_json(expected()));

  // Last year's facts, as the plans store them; anything unreadable counts as none.
  auto in = expected();
  in.prior = fin_plan::quarterly::PriorYearTax{1200000, 15000001};
  // Two stored shapes are read: an object with both names, where extra fields are ignored, and a
  // list of exactly two numbers. An object lacking one amount or a list of three counts as no
  // facts, never as half of them.
  const std::pair<std::string_view, std::optional<fin_plan::quarterly::PriorYearTax>> facts[] = {
      {R"({"totalTaxCents":1200000,"agiCents":15000001,"note":1})", in.prior},
      {"[1200000,15000001]", in.prior},
      {"null", std::nullopt},
      {R"({"totalTaxCents":1200000})", std::nullopt},
      {"[1,2,3]", std::nullopt},
  };
  for (const auto& [text, prior] : facts) {
    set(prior_year_tax::kSetting, text);
    in.prior = prior;
    EXPECT_EQ(estimate_json(), pure_json(in)) << text;
  }
  set(prior_year_tax::kSetting, "[1200000,15000001]");
  // The stored text is valid again, so only the failing read can explain the missing facts. The
  // estimate goes on without them instead of failing.
  fail_reading(prior_year_tax::kSetting);
  in.prior = std::nullopt;
  EXPECT_EQ(estimate_json(), pure_json(in));
  read_settings_again();
  // The row is removed so that the cases below start with no facts from last year, which is what
  // expected() assumes.
  ASSERT_EQ(sql("DELETE FROM setting WHERE key = 'prior_year_tax'"), "");

  // A salary without a withholding entry leaves the withheld amount unknown; so does a check
  // that fails on its entries.
  set(withholding::kSetting, "[]");
  in = expected();
  // Unknown is not the same as zero: no value tells the estimate that the salary's withholding was
  // never entered, while 0 would claim that nothing was withheld.
  in.withheld_by_check = std::nullopt;
  EXPECT_EQ(estimate_json(), pure_json(in));
  set(withholding::kSetting, "{}");
  EXPECT_EQ(estimate_json(), pure_json(in));
  // The estimate copes with the unreadable entries but must not tidy them away.
  EXPECT_EQ(setting(withholding::kSetting), "{}");
}

TEST_F(QuarterlyEstimate, RefusalsAndTheExampleHousehold) {
  // Swaps one piece of the household text for another. The piece has to occur in kFiler: if it
  // does not, find gives npos and replace throws.
  const auto with = [](std::string_view from, std::string_view to) {
    std::string text(kFiler);
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  // The filing status is matched with its case, so "Single" is refused. An unknown state is named
  // in the message.
  const std::pair<std::string, std::string_view> cases[] = {
      {with(R"("single")", R"("Single")"), "Choose a filing status."},
      {with(R"("TX")", R"("ZZ")"), "unknown state ZZ"},
  };
  for (const auto& [household, message] : cases) {
    set(household::kSetting, household);
    EXPECT_EQ(estimate_json(), message);
    // The withholding check reads the same household and has to refuse it in the same words.
    EXPECT_EQ(outcome(withholding::check(*app), [](const auto&) { return "checked"; }), message);
  }
  set(household::kSetting, "{");
  // For a household text that is not valid JSON, the expected message is taken from peek itself,
  // so the wording is not fixed here.
  EXPECT_EQ(estimate_json(), outcome(household::peek(*app), [](const auto&) { return ""; }));
  fail_reading(est_payments::kSetting);
  set(household::kSetting, kFiler);
  // A failed read of the payments stops the estimate, unlike last year's facts: leaving out
  // payments that were made would change what is still owed.
  EXPECT_EQ(estimate_json(), "database error: integer overflow");
  read_settings_again();

  // Without a saved household the example answers, and reading it stores nothing.
  ASSERT_EQ(sql("DELETE FROM setting WHERE key = 'household'"), "");
  const auto example = schedule_c::quarterly_estimate(*app);
  ASSERT_TRUE(example) << example.error().text();
  // The household is the example, but the profit still comes from the real books.
  EXPECT_EQ(example->profit_so_far_cents, 1700000);
  EXPECT_EQ(setting(household::kSetting), "(absent)");
}

// Compares the tax estimated on the wages with what was entered as withheld. The shop's income
// plays no part in it.
TEST_F(QuarterlyEstimate, TheWithholdingCheckOfTheHouseholdsWages) {
  const auto shown = [&](std::int32_t year) {
    return outcome(withholding::check_for(*app, year),
                   [](const auto& c) { return fin_core::json::write(to_json(c)); });
  };
  const std::string this_year = shown(2026);
  // Taxable wages are 10000000 - 500000 paid into the plan = 9500000. The difference is withheld
  // minus estimated, 1000000 - 1207000 = -207000, so a negative figure means too little was
  // withheld. The state shows zeros because Texas has no tax on wages.
  EXPECT_EQ(
      this_year,
      R"({"taxableWagesCents":9500000,"federal":{"estimatedCents":1207000,"withheldCents":1000000,"differenceCents":-207000},)"
      R"("state":{"estimatedCents":0,"withheldCents":0,"differenceCents":0},"missing":[],"stateIsEstimate":false})");
  // The check without a year answers for the current one, which is 2026 in this fixture.
  EXPECT_EQ(outcome(withholding::check(*app),
                    [](const auto& c) { return fin_core::json::write(to_json(c)); }),
            this_year);
  set(withholding::kSetting, "[1]");
  // Here the entries are the subject, so a text that does not read is an error, while the
  // quarterly estimate above treats it as unknown.
  EXPECT_TRUE(shown(2026).starts_with("saved withholding is unreadable: "));
  set(household::kSetting, "{");
  EXPECT_EQ(shown(2026), outcome(household::peek(*app), [](const auto&) { return ""; }));
}

}  // namespace
}  // namespace fin_app::testing

// Side budgets, fill, groups, needs and wants, the plan grid and the cancel list on a real store.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "books_fixture.hpp"
#include "fin_app/books/categories.hpp"
#include "fin_app/budgets/budget.hpp"
#include "fin_app/budgets/budget_fill.hpp"
#include "fin_app/budgets/budget_groups.hpp"
#include "fin_app/budgets/budget_plan.hpp"
#include "fin_app/budgets/needs_wants.hpp"
#include "fin_app/budgets/recurring.hpp"
#include "fin_app/business/business.hpp"
#include "fin_core/money.hpp"
#include "fin_db/flags.hpp"
#include "fin_db/lines.hpp"
#include "fin_db/sides.hpp"
#include "fin_db/splits.hpp"
#include "program_log.hpp"

namespace {

using books_test::Day;
using books_test::day;
using books_test::error_of;
using fin_db::sides::Side;
namespace budget = fin_app::budget;
namespace plan = fin_app::budget_plan;

// A side as the command edge reads it.
std::optional<Side> side_of(std::string_view text) {
  // The filter gives a result around an optional side, and the star takes the result off without
  // looking at it. Pass only texts the filter accepts, such as "Business" below.
  return *fin_app::business::side_filter(text);
}

// Base for the budget tests. Changes go in through the app's own functions. What comes back is
// either the stored setting text or rows flattened to strings, so one comparison covers values and
// order together.
class Budgets : public books_test::Books {
 protected:
  // The base set-up has to come first, because account() is the base fixture's own helper. The id
  // is kept in main_, and the tests put their lines on that account.
  void SetUp() override {
    Books::SetUp();
    main_ = account("Checking");
  }

  // ASSERT_TRUE leaves only this helper when a budget is refused. The calling test is marked as
  // failed but runs on, so a later status mismatch may just be the echo of an earlier refusal
  // here.
  void budget_of(std::string_view category, std::int64_t cents,
                 std::optional<Side> side = std::nullopt) {
    auto r = budget::set_side_budget(*app, category, cents, side);
    ASSERT_TRUE(r) << r.error().text();
  }

  // "category budget/spent/remaining/rollover" per status row; the day and the grain are read
  // as the command edge reads them, so a refused text gives the reader's message.
  std::vector<std::string> status(std::string_view day, std::string_view grain = "month",
                                  std::optional<Side> side = std::nullopt) {
    // Day, grain and status failures each come back as a one-element list holding the message. A
    // test can therefore compare a refusal with the same vector type it uses for rows.
    auto read_day = fin_app::parse_day(day);
    if (!read_day) return {read_day.error().text()};
    auto read_grain = fin_app::grain_of(grain);
    if (!read_grain) return {read_grain.error().text()};
    auto rows = budget::side_budget_status(*app, *read_day, *read_grain, side);
    if (!rows) return {rows.error().text()};
    std::vector<std::string> out;
    // The rows keep the order the app gave them, so the expected lists below also pin the sorting.
    // The " rolls" suffix appears only when the row's rolls flag is set.
    for (const auto& r : *rows)
      out.push_back(r.category + " " + std::to_string(r.budget) + "/" + std::to_string(r.spent) +
                    "/" + std::to_string(r.remaining) + "/" + std::to_string(r.rollover) +
                    (r.rolls ? " rolls" : ""));
    return out;
  }

  std::int64_t main_ = 0;
};

// After the total, rows run from the least remaining to the most: Food at -5000 comes first. Books
// and Fun both have 1000 left, and the tie falls in name order. The total's 39500 is 30000 + 9000
// + 500, so the line without a category counts there although it has no row of its own.
TEST_F(Budgets, StatusPutsTotalFirstThenTheMostOverspent) {
  add({{main_, "2026-06-02", -30000, "Grocer", "Food"},
       {main_, "2026-06-03", -9000, "Cinema", "Fun"},
       {main_, "2026-06-04", -500, "Mystery", std::nullopt},
       {main_, "2026-06-05", 1000, "Grocer refund", "Food"}});
  budget_of("Fun", 10000);
  // The blanks around the name must not make a second budget; the row below reads plain "Food".
  budget_of(" Food ", 25000);
  budget_of("Books", 1000);
  budget_of("*", 50000);
  // Food: 30,000 spent, 1,000 back from a refund filed under Food as money in, not a refund.
  EXPECT_EQ(status("2026-06-20"),
            (std::vector<std::string>{"Total 50000/39500/10500/0", "Food 25000/30000/-5000/0",
                                      "Books 1000/0/1000/0", "Fun 10000/9000/1000/0"}));
  // A monthly budget is scaled to the grain asked for: 50000 * 12 * 7 / 365.25 is 11498.97, which
  // rounds to the 11499 expected. Spending is 0 because the lines of June 2 to 5 lie outside the
  // week of June 20.
  EXPECT_EQ(status("2026-06-20", "week").front(), "Total 11499/0/11499/0");
  // An amount of 0 takes the budget away instead of storing a zero, so the four rows become three.
  budget_of("Food", 0);
  EXPECT_EQ(status("2026-06-20").size(), 3u);
  EXPECT_EQ(status("2026-06-20", "fortnight"),
            std::vector<std::string>{"unknown grain: fortnight"});
  // The message quotes the text exactly as given. The double space is the one in the message
  // followed by the one that opens the input.
  EXPECT_EQ(status(" 2026/06/20", "month"), std::vector<std::string>{"not a date:  2026/06/20"});
}

// A month's unspent or overspent amount moves into the next, and overspending lowers what is
// carried. Remaining is then budget - spent + rollover, for June 1000 - 700 + 1300 = 1600. May has
// no line at all and still adds its full 1000.
TEST_F(Budgets, RolloverCarriesUpToTwelveMonthsFromTheFirstLine) {
  // Lines from March: only March to May count for June.
  add({{main_, "2026-03-10", -200, "Cafe", "Coffee"},
       {main_, "2026-04-10", -1500, "Cafe", "Coffee"},
       {main_, "2026-06-10", -700, "Cafe", "Coffee"}});
  budget_of("Coffee", 1000);
  // Rollover is a property of an existing budget. Tea has none, so the switch is refused.
  EXPECT_EQ(error_of(budget::set_side_rollover(*app, "Tea", true, std::nullopt)),
            "Set a budget for that category first.");
  ASSERT_TRUE(budget::set_side_rollover(*app, "Coffee", true, std::nullopt));
  // (1000 - 200) + (1000 - 1500) + (1000 - 0) carried in.
  EXPECT_EQ(status("2026-06-01"), std::vector<std::string>{"Coffee 1000/700/1600/1300 rolls"});
  // At the quarter grain nothing is carried and the rolls mark is gone, although the category
  // still has rollover on. April to June gives 3 * 1000 budgeted and 1500 + 700 = 2200 spent;
  // March lies outside the quarter.
  EXPECT_EQ(status("2026-06-01", "quarter"),
            std::vector<std::string>{"Coffee 3000/2200/800/0 rolls"});
}

// Two kinds of refusal meet here: input that is wrong in itself, and good input that meets a
// stored text of the wrong shape. In both cases the setting must come out exactly as it went in.
TEST_F(Budgets, ChangesAreCheckedAndAnUnreadableSettingIsKept) {
  // A name of blanks only is empty once trimmed, so it is refused before the amount matters.
  EXPECT_EQ(error_of(budget::set_side_budget(*app, " ", 5, std::nullopt)),
            "choose a category for the budget");
  EXPECT_EQ(error_of(budget::set_side_budget(*app, "Food", -1, std::nullopt)),
            "a budget can't be negative");
  // The amount is one cent over 100,000,000,000. The same figure is used for planned income
  // further down, where the message is the same.
  EXPECT_EQ(error_of(budget::set_side_budget(*app, "Food", 100'000'000'001, std::nullopt)),
            "That amount is too large.");
  // The three refused calls must not leave even an empty budgets object behind.
  EXPECT_EQ(setting("budgets"), "(absent)");
  set("budgets", "{\"monthly\":[1]}");
  // "monthly" holds a list where an object of amounts is expected. rfind with position 0 gives 0
  // only when the message starts with that prefix; the details after the colon are left open on
  // purpose, since they come from the reader.
  EXPECT_EQ(error_of(budget::set_side_budget(*app, "Food", 5, std::nullopt))
                .rfind("saved budgets are unreadable: ", 0),
            0u);
  // Writing over this text would lose whatever budgets it held, so the change is refused. The
  // kinds and needs choices further down follow the opposite rule.
  EXPECT_EQ(setting("budgets"), "{\"monthly\":[1]}");
}

// The setting a budget lands in depends on the side and on business_enabled. The two amounts for
// Ads, 500 and 700, differ so that a mix-up between the two settings would show.
TEST_F(Budgets, TheBusinessSideKeepsItsOwnBudgetsOnlyWhileItIsOn) {
  // Business is still off here, so the side asked for has no effect and the amount goes to the
  // shared "budgets" setting.
  budget_of("Ads", 500, side_of("Business"));
  EXPECT_EQ(setting("budgets"), "{\"monthly\":{\"Ads\":500},\"rollover\":[]}");
  set("business_enabled", "1");
  budget_of("Ads", 700, Side::Business);
  EXPECT_EQ(setting("budgets.business"), "{\"monthly\":{\"Ads\":700},\"rollover\":[]}");
  // The personal side still reads the 500 written before the switch. The 700 lives under
  // "budgets.business" and must not show here.
  EXPECT_EQ(status("2026-06-01", "month", Side::Personal),
            std::vector<std::string>{"Ads 500/0/500/0"});
}

// The suggestion looks at the months before the one containing the given day: from June 15, three
// months back are March, April and May. The average divides by all three, not by the months that
// had spending.
TEST_F(Budgets, FillSuggestsFromWholeMonthsAndAppliesPicks) {
  add({{main_, "2026-03-05", -10001, "Power Co", "Utilities"},
       {main_, "2026-05-02", -2000, "Grocer", "Food"},
       {main_, "2026-05-03", -900, "Mystery", std::nullopt}});
  budget_of("Food", 3000);
  auto fill = fin_app::budget_fill::budget_fill(*app, "2026-06-15", 3, std::nullopt);
  ASSERT_TRUE(fill) << fill.error().text();
  // Averages go up to the next 100 cents: 10001 / 3 = 3333.67 becomes 3400, and 2000 / 3 = 666.67
  // becomes 700. The total adds the rounded figures, 3400 + 700 = 4100. A null currentCents means
  // no budget is set, and the line without a category gets no row.
  EXPECT_EQ(fin_core::json::write(fin_ledger::budget_fill::to_json(*fill)),
            "{\"months\":3,\"fromMonth\":\"2026-03\",\"toMonth\":\"2026-05\",\"rows\":["
            "{\"category\":\"Utilities\",\"averageCents\":3400,\"lastMonthCents\":0,"
            "\"monthsWithSpending\":1,\"currentCents\":null},"
            "{\"category\":\"Food\",\"averageCents\":700,\"lastMonthCents\":2000,"
            "\"monthsWithSpending\":1,\"currentCents\":3000}],\"totalAverageCents\":4100}");
  // 25 is the first count above the allowed range.
  EXPECT_EQ(error_of(fin_app::budget_fill::budget_fill(*app, "2026-06-15", 25, std::nullopt)),
            "Average over 1 to 24 months.");

  using Pick = fin_app::budget_fill::BudgetPick;
  // Only the last pick is wrong, since "*" stands for the total and can't be picked as a category.
  // The whole batch has to fail: "Fun" is missing from the setting checked at the end, so the good
  // picks before it were not saved.
  const std::vector<Pick> bad = {{"Rent", 100}, {"Fun", 200}, {"*", 5}};
  EXPECT_EQ(error_of(fin_app::budget_fill::apply_budget_fill(*app, bad, false, std::nullopt)),
            "choose a category for each budget");
  // 1001 picks are refused for their number alone; every one of them is valid by itself and they
  // all name the same category.
  const std::vector<Pick> many(1001, Pick{"Rent", 1});
  EXPECT_EQ(error_of(fin_app::budget_fill::apply_budget_fill(*app, many, false, std::nullopt)),
            "Too many budgets at once.");
  // A pick of 0 removes the earlier Food budget of 3000. The true flag also sets the total from
  // the picks: 150000 + 0 + 3400 = 153400 under "*".
  const std::vector<Pick> picks = {{"Rent", 150000}, {"Food", 0}, {"Utilities", 3400}};
  auto applied = fin_app::budget_fill::apply_budget_fill(*app, picks, true, std::nullopt);
  ASSERT_TRUE(applied) << applied.error().text();
  EXPECT_EQ(setting("budgets"),
            "{\"monthly\":{\"*\":153400,\"Rent\":150000,\"Utilities\":3400},\"rollover\":[]}");
}

// Rent costs the same in four months running and is guessed as fixed, while the single Travel line
// is guessed as non-monthly. The budgets are what bring these categories into the groups; the "*"
// total must not turn into a row.
TEST_F(Budgets, GroupsGuessOrTakeTheChosenKind) {
  add({{main_, "2026-03-01", -5000, "Landlord", "Rent"},
       {main_, "2026-04-01", -5000, "Landlord", "Rent"},
       {main_, "2026-05-01", -5000, "Landlord", "Rent"},
       {main_, "2026-06-01", -5000, "Landlord", "Rent"},
       {main_, "2026-04-20", -9000, "Airline", "Travel"}});
  budget_of("Rent", 5000);
  budget_of("Travel", 2000);
  budget_of("*", 9000);
  auto groups = fin_app::budget_groups::budget_groups(*app, day("2026-06-15"), std::nullopt);
  ASSERT_TRUE(groups) << groups.error().text();
  // Two groups, not three: no category is flexible here, so that group is left out instead of
  // coming back empty.
  ASSERT_EQ(groups->size(), 2u);
  // The year figures run from January to the month asked for. Six months of 5000 make 30000
  // budgeted, while the four rents from March to June make 20000 spent. "guessed" is true because
  // nobody has chosen a kind for Rent yet.
  EXPECT_EQ(fin_core::json::write(fin_ledger::budget_groups::to_json((*groups)[0])),
            "{\"kind\":\"fixed\",\"label\":\"Fixed\",\"budgetCents\":5000,\"spentCents\":5000,"
            "\"remainingCents\":0,\"rows\":[{\"category\":\"Rent\",\"kind\":\"fixed\","
            "\"guessed\":true,\"budgetCents\":5000,\"spentCents\":5000,\"remainingCents\":0,"
            "\"yearBudgetCents\":30000,\"yearSpentCents\":20000}]}");
  EXPECT_EQ((*groups)[1].kind, fin_ledger::budget_groups::BudgetKind::NonMonthly);

  // Kinds are matched by their lower-case key. "Fixed" is the label shown to people and is
  // refused.
  EXPECT_EQ(error_of(fin_app::budget_groups::set_budget_kind(*app, "Rent", "Fixed")),
            "Unknown group \"Fixed\".");
  // Blanks around the kind are trimmed, and the stored text is the bare key.
  ASSERT_TRUE(fin_app::budget_groups::set_budget_kind(*app, "Travel", " flexible "));
  EXPECT_EQ(setting("budget.kinds"), "{\"Travel\":\"flexible\"}");
  // An empty kind withdraws the choice, so the category goes back to being guessed. The entry is
  // removed, not stored as an empty text.
  ASSERT_TRUE(fin_app::budget_groups::set_budget_kind(*app, "Travel", ""));
  EXPECT_EQ(setting("budget.kinds"), "{}");
}

// Saved kinds and needs that do not read count as no choices: the next change replaces them,
// and the text it replaced is left in the log.
TEST_F(Budgets, UnreadableChoicesAreReplacedByTheNextChange) {
  // The log has to be started before the changes below, or their warnings would not be there to
  // read back.
  fin_app::testing::start_log();
  set("budget.kinds", "{\"Rent\":\"weekly\"}");
  set("spending.needs", "{\"Rent\":\"often\"}");
  // Reading succeeds with an empty map; the bad text is not reported as an error to the caller.
  // The star relies on that success.
  EXPECT_TRUE(fin_app::budget_groups::budget_kinds(*app)->empty());
  EXPECT_TRUE(fin_app::needs_wants::need_choices(*app)->empty());
  // error_of gives "ok" for a success, so a refusal would show its message in the failure output.
  EXPECT_EQ(error_of(fin_app::budget_groups::set_budget_kind(*app, "Food", "fixed")), "ok");
  EXPECT_EQ(error_of(fin_app::needs_wants::set_category_need(*app, "Food", true)), "ok");
  // Rent is gone from both settings. "weekly" is not a kind and "often" is not a yes or no, so the
  // old text counted as nothing and only the new choice was written.
  EXPECT_EQ(setting("budget.kinds"), "{\"Food\":\"fixed\"}");
  EXPECT_EQ(setting("spending.needs"), "{\"Food\":true}");
  const std::string log = fin_app::testing::log_tail(5);
  // The patterns end in the odd word of the old text, which shows that the warning carries the
  // replaced text itself and not just the fact that it was replaced.
  EXPECT_THAT(log, ::testing::ContainsRegex("WARN .*saved budget kinds are unreadable: .*weekly"));
  EXPECT_THAT(log,
              ::testing::ContainsRegex("WARN .*saved needs and wants are unreadable: .*often"));
}

// The yearly figure is the sum over whole months * 12 / months. The lines start on March 9 and
// June is still running, which leaves April and May: Fun gives 1001 * 12 / 2 = 6006 and Home Rent
// 1000 * 12 / 2 = 6000. Together they make the 12006 of needs.
TEST_F(Budgets, NeedsAndWantsScaleWholeMonthsToAYear) {
  add({{main_, "2026-03-09", -100, "Early", "Fun"},  // March is not whole
       {main_, "2026-04-02", -1000, "Landlord", "Home Rent"},
       {main_, "2026-05-02", -1001, "Cinema", "Fun"}});
  // Fun is made a need by choice, hence "guessed" false in its row. Home Rent has no choice and is
  // guessed to be a need.
  ASSERT_TRUE(fin_app::needs_wants::set_category_need(*app, " Fun ", true));
  auto split = fin_app::needs_wants::needs_wants(*app, day("2026-06-15"));
  ASSERT_TRUE(split) << split.error().text();
  EXPECT_EQ(fin_core::json::write(fin_ledger::needs_wants::to_json(*split)),
            "{\"months\":2,\"needsCents\":12006,\"wantsCents\":0,\"rows\":["
            "{\"category\":\"Fun\",\"annualCents\":6006,\"need\":true,\"guessed\":false},"
            "{\"category\":\"Home Rent\",\"annualCents\":6000,\"need\":true,\"guessed\":true}]}");
  // The choice has three states: true, false and none. Passing none deletes the entry, which is
  // not the same as marking the category a want.
  ASSERT_TRUE(fin_app::needs_wants::set_category_need(*app, "Fun", std::nullopt));
  EXPECT_EQ(setting("spending.needs"), "{}");
}

// Marks behave as a sorted set of trimmed names. " Streamly " and "Streamly" are one mark, so the
// second call adds nothing, and "Gym" comes first although it was marked later.
TEST_F(Budgets, CancelMarksStaySortedAndAnUnreadableListIsKept) {
  ASSERT_TRUE(fin_app::recurring::set_cancel_mark(*app, " Streamly ", true));
  ASSERT_TRUE(fin_app::recurring::set_cancel_mark(*app, "Gym", true));
  auto marks = fin_app::recurring::set_cancel_mark(*app, "Streamly", true);
  ASSERT_TRUE(marks);
  EXPECT_EQ(*marks, (std::vector<std::string>{"Gym", "Streamly"}));
  EXPECT_EQ(error_of(fin_app::recurring::set_cancel_mark(*app, "  ", true)),
            "Choose a payment first.");
  set("cancel_marks", "{}");
  // An object is stored where a list is expected. Even taking a mark away is refused then, because
  // saving the result would wipe out the old text.
  EXPECT_EQ(error_of(fin_app::recurring::set_cancel_mark(*app, "Gym", false))
                .rfind("saved list is unreadable: ", 0),
            0u);
  EXPECT_EQ(setting("cancel_marks"), "{}");
}

// "STREAMLY 0042" and "Streamly" count as one payee, which is how four charges are seen. The 900
// coming in from the same name is not one of them.
TEST_F(Budgets, RecurringLeavesOutMarkedLinesAndTellsTheSide) {
  const auto ids = add({{main_, "2026-02-01", -1500, "STREAMLY 0042", "Fun"},
                        {main_, "2026-03-01", -1500, "Streamly", "Fun"},
                        {main_, "2026-04-01", -1500, "Streamly", "Fun"},
                        {main_, "2026-05-01", -1500, "Streamly", "Fun"},
                        {main_, "2026-03-05", 900, "Streamly", std::nullopt}});
  auto found = fin_app::recurring::recurring(*app, "2026-01-01", "2026-06-30");
  ASSERT_TRUE(found) << found.error().text();
  ASSERT_EQ(found->size(), 1u);
  // The next date is 30 days after the last one, May 1 to May 31, not the same day of the next
  // month. The yearly amount is 12 * -1500 = -18000 and keeps the sign of the charge.
  EXPECT_EQ(fin_core::json::write(fin_ledger::recurring::to_json(found->front())),
            "{\"payee\":\"Streamly\",\"cadence\":\"monthly\",\"typicalCents\":-1500,"
            "\"timesSeen\":4,\"lastSeen\":\"2026-05-01\",\"nextExpected\":\"2026-05-31\","
            "\"yearlyCents\":-18000,\"side\":\"personal\",\"category\":\"Fun\"}");
  // These are the March and April charges. Once marked as refunds they drop out, and February 1
  // and May 1 remain, two charges 89 days apart, which no longer make a recurring payment.
  const std::vector<std::int64_t> hide = {ids[1], ids[2]};
  ASSERT_TRUE(fin_db::flags::set_refund(db(), hide, true));
  EXPECT_TRUE(fin_app::recurring::recurring(*app, "2026-01-01", "2026-06-30")->empty());
  EXPECT_EQ(error_of(fin_app::recurring::recurring(*app, "2026-01-01", "June")),
            "not a date: June");
}

// Adds a reader for the plan grid to the budget fixture, so the same account and budget_of can
// feed both.
class Grid : public Budgets {
 protected:
  // "category group due: planned/actual/source ..." per row.
  std::vector<std::string> grid(std::string_view from, std::string_view grain,
                                std::uint64_t count) {
    auto read_grain = plan::grid_grain_of(grain);  // as the command edge reads it
    if (!read_grain) return {read_grain.error().text()};
    auto g = plan::budget_grid(*app, from, *read_grain, count, std::nullopt);
    if (!g) return {g.error().text()};
    // The first entry is the position of the current period among the columns, counted from 0. The
    // category rows therefore start at index 1 of the returned list.
    std::vector<std::string> out = {"current " + std::to_string(g->current)};
    for (const auto& r : g->rows) {
      // A row without a due day prints "-", so the text keeps the same number of parts.
      std::string line = r.category + " " + r.group + " " +
                         (r.due_day ? std::to_string(*r.due_day) : std::string("-")) + ":";
      for (const auto& c : r.cells)
        line += " " + std::to_string(c.planned) + "/" + std::to_string(c.actual) + "/" + c.source;
      out.push_back(line);
    }
    return out;
  }
};

// A cell takes its planned amount from the first source that has one, and the word after the
// second slash names it: "set" for a month planned by hand, "budget" for the standing amount,
// "recurring" for a charge found in the lines. Food and Fun between them show all three.
TEST_F(Grid, CellsFallBackFromThePlanToTheBudgetToRecurringCharges) {
  const auto ids = add({{main_, "2026-02-03", -1500, "Streamly", "Fun"},
                        {main_, "2026-03-03", -1500, "Streamly", "Fun"},
                        {main_, "2026-04-03", -1500, "Streamly", "Fun"},
                        {main_, "2026-05-03", -1500, "Streamly", "Fun"},
                        {main_, "2026-06-01", 300000, "Employer", "Salary"},
                        {main_, "2026-05-10", -4000, "Grocer", "Food"},
                        {main_, "2026-05-11", 6000, "Grocer refund", std::nullopt}});
  // The refund's category is set after the line exists, so the line is both flagged and filed
  // under Food when the grid reads it. That lets it lower Food's spending instead of counting as
  // income.
  const std::vector<std::int64_t> refund = {ids[6]};
  ASSERT_TRUE(fin_db::flags::set_refund(db(), refund, true));
  ASSERT_TRUE(fin_db::flags::set_txn_category(db(), ids[6], std::string_view("Food")));
  budget_of("Food", 5000);
  const std::vector<std::string> july = {"2026-07"};
  // A plan of 0 for July is a real amount and must win over the budget of 5000. Clearing a month
  // is done with no amount at all, as the next test shows.
  ASSERT_TRUE(plan::set_budget_months(*app, "Food", july, 0, std::nullopt));
  ASSERT_TRUE(plan::set_planned_income(*app, "Salary", 250000, std::nullopt));
  // Column 1 is June. In May, Food spent 4000 and got 6000 back; the result of -2000 shows as 0.
  // Streamly fell on the 3rd of each month, which gives Fun its due day 3 and a planned 1500 for
  // June and July before any charge is there.
  EXPECT_EQ(
      grid("2026-05", "month", 3),
      (std::vector<std::string>{
          "current 1", "Salary income -: 250000/0/budget 250000/300000/budget 250000/0/budget",
          "Fun fixed 3: 1500/1500/recurring 1500/0/recurring 1500/0/recurring",
          "Food nonMonthly -: 5000/0/budget 5000/0/budget 0/0/set"}));
  // The year adds its months: eleven at the budget of 5000 and July at 0 make 55000. Since the
  // months do not share one source, the cell says "mixed". Index 3 is Food, after the current
  // entry, Salary and Fun.
  EXPECT_EQ(grid("2026", "year", 1)[3], "Food nonMonthly -: 55000/0/mixed");
  // The limit counts months even when years are shown: 11 years are 132 months, over the 120
  // allowed.
  EXPECT_EQ(grid("2026", "year", 11), std::vector<std::string>{"Show between 1 and 120 months."});
  EXPECT_EQ(grid("2026", "week", 1),
            std::vector<std::string>{"The budget shows months or years, not \"week\"."});
  EXPECT_EQ(grid("20x6", "year", 1), std::vector<std::string>{"Not a year: \"20x6\"."});
  EXPECT_EQ(grid("2026-13", "month", 1), std::vector<std::string>{"Not a month: \"2026-13\"."});
}

// Every check comes before the first write, so a refused change leaves no part of itself behind.
// The second half follows one plan through a rename, a clearing and an unreadable text.
TEST_F(Grid, ChangesToThePlanAreCheckedWhole) {
  // The 121 entries all name the same month, so it is the length of the list that is limited, not
  // the number of different months.
  std::vector<std::string> months(121, "2026-01");
  EXPECT_EQ(error_of(plan::set_budget_months(*app, "Food", months, 5, std::nullopt)),
            "Too many months at once.");
  // The first month is good and the second is not. The "(absent)" check below shows that the good
  // one was not saved on its own.
  const std::vector<std::string> one_bad = {"2026-01", "2026/02"};
  EXPECT_EQ(error_of(plan::set_budget_months(*app, "Food", one_bad, 5, std::nullopt)),
            "Not a month: \"2026/02\".");
  // The amount is checked even when the list of months is empty.
  EXPECT_EQ(error_of(plan::set_budget_months(*app, "Food", {}, -1, std::nullopt)),
            "A planned amount can't be negative.");
  EXPECT_EQ(error_of(plan::set_planned_income(*app, "Pay", 100'000'000'001, std::nullopt)),
            "That amount is too large.");
  EXPECT_EQ(setting("budget.plan"), "(absent)");
  // Surrounding blanks and a one-digit month are accepted and stored as "2026-02". A slash, as
  // above, is not.
  const std::vector<std::string> two = {"2026-01", " 2026-2 "};
  ASSERT_TRUE(plan::set_budget_months(*app, "Food", two, 700, std::nullopt));
  ASSERT_TRUE(plan::set_planned_income(*app, "Pay", 9000, std::nullopt));
  EXPECT_EQ(setting("budget.plan"),
            "{\"months\":{\"Food\":{\"2026-01\":700,\"2026-02\":700}},\"income\":{\"Pay\":9000}}");
  // A renamed category takes its plan along.
  add({{main_, "2026-06-01", -100, "Grocer", "Food"}, {main_, "2026-06-01", 900, "Work", "Pay"}});
  // The plan is keyed by category name in both its parts, so a rename has to move the key in
  // "months" for Food and in "income" for Pay. Otherwise the planned amounts would stay under a
  // name no line uses.
  EXPECT_EQ(error_of(fin_app::categories::rename_category(*app, "Food", "Eats")), "ok");
  EXPECT_EQ(error_of(fin_app::categories::rename_category(*app, "Pay", "Earnings")), "ok");
  EXPECT_EQ(setting("budget.plan"),
            "{\"months\":{\"Eats\":{\"2026-01\":700,\"2026-02\":700}},"
            "\"income\":{\"Earnings\":9000}}");
  // No amount clears the months. When the last month of a category goes, its whole entry goes too,
  // leaving "months" empty rather than holding an empty "Eats".
  ASSERT_TRUE(plan::set_budget_months(*app, "Eats", two, std::nullopt, std::nullopt));
  EXPECT_EQ(setting("budget.plan"), "{\"months\":{},\"income\":{\"Earnings\":9000}}");
  set("budget.plan", "[1]");
  EXPECT_EQ(error_of(plan::set_planned_income(*app, "Pay", 1, std::nullopt))
                .rfind("the saved budget plan is unreadable: ", 0),
            0u);
}

// The grid's one read of a range of months agrees with the month-by-month totals.
TEST_F(Grid, MonthRangeTotalsEqualEachMonthsTotals) {
  // A second account on the business side gives the side filter something to separate. Its lines
  // count as business unless they carry a side of their own.
  const auto other = account("Savings");
  set("business_enabled", "1");
  ASSERT_TRUE(fin_db::sides::set_account_side(db(), fin_db::ledger::AccountId{other},
                                              fin_db::sides::Side::Business));
  // Positions in this list matter below: ids[3] becomes a refund, ids[7] is hidden, ids[8] is
  // split and ids[11] is netted. A line inserted in the middle would shift all of them.
  const auto ids = add({{main_, "2026-01-31", -100, "A", "Food"},
                        {main_, "2026-02-01", -250, "B", "Food"},
                        {other, "2026-02-14", -900, "C", "Ads"},
                        {main_, "2026-02-20", 400, "D", "Food"},
                        {main_, "2026-03-02", 5000, "E", "Salary"},
                        {main_, "2026-03-03", -70, "F", std::nullopt},
                        {main_, "2026-03-04", -70, "G", "Transfer"},
                        {other, "2026-04-09", -300, "H", "Ads"},
                        {main_, "2026-04-10", -1000, "I", "Food"},
                        {main_, "2026-04-11", -80, "J", "Books"},
                        {main_, "2026-04-12", -80, "K", "Art"},
                        {main_, "2026-04-13", -55, "L", "Food"},
                        {main_, "2026-04-14", 0, "M", "Gifts"},
                        {other, "2026-04-15", 600, "N", std::nullopt}});
  using fin_db::sides::Side;
  const std::vector<std::int64_t> refund = {ids[3]};
  ASSERT_TRUE(fin_db::flags::set_refund(db(), refund, true));
  ASSERT_TRUE(fin_db::flags::set_txn_hidden(db(), ids[7], true));
  // A split line counts through its parts, each on its own side or the line's; a transfer part
  // is left out.
  const fin_db::ledger::SidedSplit parts[] = {
      {"Food", fin_core::money::Money(-600), std::nullopt},
      {"Ads", fin_core::money::Money(-300), Side::Business},
      {"Transfer", fin_core::money::Money(-100), std::nullopt}};
  ASSERT_TRUE(fin_db::splits::set_sided_splits(db(), ids[8], parts));
  const std::vector<std::int64_t> netted = {ids[11]};
  ASSERT_TRUE(fin_db::flags::set_netted(db(), netted, true));
  // No side means both sides together, so each line is checked once in the mix and again under the
  // side filters.
  for (const auto side : {std::optional<Side>(), std::optional<Side>(Side::Personal),
                          std::optional<Side>(Side::Business)}) {
    // The range starts and ends inside a month, while the loop compares whole months from January
    // through May. The keys are month texts such as "2026-04".
    auto range =
        fin_db::lines::side_category_month_totals(db(), day("2026-01-05"), day("2026-05-20"), side);
    ASSERT_TRUE(range) << range.error().text();
    for (const bool money_in : {false, true}) {
      for (Day m = day("2026-01-01"); m <= day("2026-05-01"); m = fin_core::day::add_months(m, 1)) {
        auto one = fin_db::lines::side_category_totals(
            db(), fin_core::grain::PeriodKey::containing(fin_core::grain::Grain::Month, m),
            money_in, side);
        ASSERT_TRUE(one);
        const auto it = range->find(fin_core::day::format_month(m));
        const fin_db::ledger::MonthCategoryTotals none;
        const auto& both = it == range->end() ? none : it->second;
        EXPECT_EQ(money_in ? both.income : both.spending, *one)
            << fin_core::day::format_month(m) << " in " << money_in;
      }
    }
  }
  const auto april =
      fin_db::lines::side_category_month_totals(db(), day("2026-04-01"), day("2026-04-30"), {});
  ASSERT_TRUE(april);
  using Totals = std::vector<std::pair<std::string, fin_core::money::Money>>;
  const auto money = [](std::int64_t c) { return fin_core::money::Money(c); };
  // Ads is 300 from the split part alone; the hidden line of another 300 would make it 600. Food
  // is 600 because the netted 55 is left out. Art and Books tie at 80 and fall in name order, and
  // the zero line under Gifts gives no entry.
  EXPECT_EQ(
      april->at("2026-04").spending,
      (Totals{
          {"Food", money(600)}, {"Ads", money(300)}, {"Art", money(80)}, {"Books", money(80)}}));
  // Money in without a category is gathered under "Uncategorized" rather than dropped.
  EXPECT_EQ(april->at("2026-04").income, (Totals{{"Uncategorized", money(600)}}));
}

}  // namespace

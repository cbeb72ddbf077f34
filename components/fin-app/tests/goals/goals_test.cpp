// Savings goals: the rows the page shows, the checks of a save, ids, and a plan's own list.
#include "fin_app/goals/goals.hpp"

#include <gtest/gtest.h>

#include "app_fixture.hpp"
#include "fin_app/books/setup.hpp"
#include "fin_app/planning/plans.hpp"

namespace fin_app::testing {
namespace {

using goals::Goal;
using goals::GoalLink;
using goals::GoalRow;

// The id is left empty, as for a goal that is new: a save has to give it one.
Goal goal(std::string name, std::int64_t target, std::int64_t saved, std::string by,
          std::vector<GoalLink> links = {}) {
  return Goal{"", std::move(name), target, saved, std::move(by), std::move(links)};
}

AccountRow account_row(std::int64_t id, std::string name, std::int64_t balance) {
  AccountRow a;
  a.id = id;
  a.name = std::move(name);
  a.balance_cents = balance;
  return a;
}

TEST(GoalRows, MonthsNeedStatusAndPercent) {
  struct Case {
    const char* what;
    Goal goal;
    std::optional<std::int64_t> typical;
    std::int64_t months, monthly, percent;
    const char* status;
  };
  // The monthly need is what is missing divided by the months left, rounded up: 3001 over 3 months
  // is 1001, which a typical 1000 does not reach. With 0 months left the need is the full gap, 900
  // - 300 = 600. The percentage is cut, not rounded, so 300 of 900 is 33, and it stays between 0
  // and 100. Without a typical amount the status is "unknown", unless the goal is done or past
  // due.
  const Case cases[] = {
      {"a later day counts a started month", goal("a", 4000, 0, "2026-08-20"), 1000, 4, 1000, 0,
       "on_track"},
      {"the same day counts none", goal("a", 3001, 0, "2026-08-15"), 1000, 3, 1001, 0, "behind"},
      {"five days ahead is one month", goal("a", 500, 100, "2026-05-20"), std::nullopt, 1, 400, 20,
       "unknown"},
      {"a typical net equal to the need", goal("a", 3000, 0, "2026-08-15"), 1000, 3, 1000, 0,
       "on_track"},
      {"today is past due", goal("a", 900, 300, "2026-05-15"), 1000, 0, 600, 33, "past_due"},
      {"a date that does not read is today", goal("a", 900, 300, " soon "), 1000, 0, 600, 33,
       "past_due"},
      {"above the target", goal("a", 100, 250, "2027-01-01"), std::nullopt, 8, 0, 100, "done"},
      {"negative saved shows 0 percent", goal("a", 100, -50, "2025-01-01"), 1, 0, 150, 0,
       "past_due"},
      {"a stored target of 0, reached", goal("a", 0, 0, "2027-01-01"), 1, 8, 0, 100, "done"},
      {"a stored target of 0, not reached", goal("a", 0, -1, "2027-01-01"), 1, 8, 1, 0, "on_track"},
  };
  for (const Case& c : cases) {
    // One goal at a time and no accounts, so the saved amount is the typed one.
    const auto rows = goals::rows(std::span(&c.goal, 1), {}, c.typical, day("2026-05-15"));
    ASSERT_EQ(rows.size(), 1u) << c.what;
    EXPECT_EQ(rows[0].months_left, c.months) << c.what;
    EXPECT_EQ(rows[0].monthly_needed_cents, c.monthly) << c.what;
    EXPECT_EQ(rows[0].percent, c.percent) << c.what;
    EXPECT_EQ(rows[0].status, c.status) << c.what;
  }
}

TEST(GoalRows, EarlierGoalsDrawOnSharedAccountsFirst) {
  const std::vector<AccountRow> accounts{account_row(1, "Savings", 10'000),
                                         account_row(2, "Overdrawn", -500)};
  // Savings holds 10,000. The first goal takes its set 3,000, the second has no set amount and
  // takes the remaining 7,000, and nothing is left for the third. No cent counts twice. The
  // overdrawn account adds 0, not -500, or the first goal would show 2,500.
  const std::vector<Goal> list{
      goal("first", 50'000, 999'999, "2027-01-01", {{1, 3'000}, {2, std::nullopt}}),
      goal("second", 50'000, 0, "2027-01-01", {{1, std::nullopt}, {7, std::nullopt}}),
      goal("third", 50'000, 0, "2027-01-01", {{1, std::nullopt}}),
  };
  const auto rows = goals::rows(list, accounts, std::nullopt, day("2026-05-15"));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].saved_cents, 3'000);  // the typed amount is not used beside links
  EXPECT_EQ(rows[1].saved_cents, 7'000);  // the rest; the deleted account gives nothing
  EXPECT_EQ(rows[2].saved_cents, 0);
  // An account that adds nothing is still named, but account 7, which is not in the list, has no
  // name to show.
  EXPECT_EQ(rows[0].linked_accounts, (std::vector<std::string>{"Savings", "Overdrawn"}));
  EXPECT_EQ(rows[1].linked_accounts, (std::vector<std::string>{"Savings"}));
  // A link without a set amount leaves the amount out of the JSON, whereas a missing typical
  // amount is written as null. The need is 50,000 / 8 = 6,250.
  EXPECT_EQ(
      fin_core::json::write(goals::to_json(rows[2])),
      R"({"id":"","name":"third","targetCents":50000,"savedCents":0,"byDate":"2027-01-01",)"
      R"("monthsLeft":8,"monthlyNeededCents":6250,"percent":0,"status":"unknown",)"
      R"("typicalMonthlyCents":null,"links":[{"accountId":1}],"linkedAccounts":["Savings"]})");
}

TEST(GoalRows, SortedByDateTextThenName) {
  // Dates in this form sort correctly as plain text. The two goals of the same day then go by
  // name.
  const std::vector<Goal> list{goal("b", 1, 0, "2027-01-01"), goal("a", 1, 0, "2027-01-01"),
                               goal("c", 1, 0, "2026-12-31")};
  const auto rows = goals::rows(list, {}, std::nullopt, day("2026-05-15"));
  EXPECT_EQ(rows[0].name, "c");
  EXPECT_EQ(rows[1].name, "a");
  EXPECT_EQ(rows[2].name, "b");
}

TEST(GoalRows, TypicalMonthlySkipsLeadingEmptyMonths) {
  // Each pair is a month's net and its number of lines. The number of lines tells an empty month
  // from one whose lines cancel out.
  const auto months = [](std::vector<std::pair<std::int64_t, std::int64_t>> net_count) {
    std::vector<PeriodRow> out;
    for (auto [net, count] : net_count) out.push_back(PeriodRow{"", 0, 0, net, count});
    return goals::typical_monthly(out);
  };
  // With no lines in the whole window there is no typical amount, which is not the same as an
  // amount of 0.
  EXPECT_EQ(months({{0, 0}, {0, 0}, {0, 0}}), std::nullopt);
  // The two empty months at the start are skipped, so -700 is divided by 1, not 3.
  EXPECT_EQ(months({{0, 0}, {0, 0}, {-700, 2}}), -700);
  EXPECT_EQ(months({{0, 0}, {100, 1}, {0, 0}}), 50);  // a later empty month stays
  // A first month with lines keeps all three in the average: -100 / 3 is cut toward zero to -33.
  EXPECT_EQ(months({{-100, 1}, {0, 0}, {0, 0}}), -33);
}

class GoalsTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    // Ids come out as id1, id2 and so on, so tests can name them exactly, and the counter also
    // shows how many were asked for. It belongs to the fixture, so each test starts from id1.
    app->set_id_maker([this] { return "id" + std::to_string(++ids_); });
  }
  std::string save(Goal g) { return outcome(goals::set_goal(*app, std::move(g))); }
  // Pairs each id with its name, in stored order, so one comparison covers ids, names and places.
  std::vector<std::string> names() {
    const auto list = goals::saved_goals(*app);
    EXPECT_TRUE(list) << list.error().text();
    std::vector<std::string> out;
    if (list)
      for (const auto& g : *list) out.push_back(g.id + ":" + g.name);
    return out;
  }
  int ids_ = 0;
};

TEST_F(GoalsTest, SaveChecksEachFieldInTurn) {
  const auto checking = account("Checking");
  // The name limit is 60 bytes, not characters: these 31 letters are refused at 62 bytes.
  std::string accents;  // 31 characters, 62 bytes
  for (int i = 0; i < 31; ++i) accents += "\u00e9";
  struct Case {
    Goal goal;
    const char* said;
  };
  // Each goal has one fault. The amount limit is 100,000,000,000 cents, and one cent above it gets
  // the same message as zero. The date needs two digits for the month. checking + 5 is an id that
  // no account here has.
  const Case cases[] = {
      {goal("   ", 1, 0, "2027-01-01"), "Give the goal a short name."},
      {goal(std::string(61, 'x'), 1, 0, "2027-01-01"), "Give the goal a short name."},
      {goal(accents, 1, 0, "2027-01-01"), "Give the goal a short name."},
      {goal("Car", 0, 0, "2027-01-01"), "The target must be more than zero."},
      {goal("Car", 100'000'000'001, 0, "2027-01-01"), "The target must be more than zero."},
      {goal("Car", 1, -1, "2027-01-01"), "What's saved so far can't be negative."},
      {goal("Car", 1, 0, "2027-1-01"), "Enter the date as YYYY-MM-DD."},
      {goal("Car", 1, 0, "2027-01-01", {{checking + 5, std::nullopt}}),
       "That account no longer exists."},
      {goal("Car", 1, 0, "2027-01-01", {{checking, 0}}), "A set amount must be more than zero."},
  };
  for (const Case& c : cases) EXPECT_EQ(save(c.goal), c.said) << c.goal.name;
  // None of the refusals wrote anything, not even an empty list. The id1 in the save below shows
  // that they used up no ids either.
  EXPECT_EQ(setting("goals"), "(absent)");
  // Sixty bytes is the longest name allowed. The date passes with spaces around it and is stored
  // with them, unlike the name, which a save trims.
  EXPECT_EQ(save(goal(std::string(60, 'x'), 1, 0, " 2027-01-01 ")), "ok");
  EXPECT_EQ(setting("goals"), R"([{"id":"id1","name":")" + std::string(60, 'x') +
                                  R"(","targetCents":1,"savedCents":0,"byDate":" 2027-01-01 "}])");
}

TEST_F(GoalsTest, SameNameReplacesInPlaceAndKeepsTheId) {
  ASSERT_EQ(save(goal("car", 100, 0, "2027-01-01")), "ok");
  ASSERT_EQ(save(goal("Trip", 100, 0, "2027-01-01")), "ok");
  // The name is matched after trimming and without regard to case, so this replaces "car". The new
  // spelling is stored, while the place and id1 stay.
  ASSERT_EQ(save(goal("  Car ", 500, 10, "2028-01-01")), "ok");
  EXPECT_EQ(names(), (std::vector<std::string>{"id1:Car", "id2:Trip"}));

  // These 28 and the two above make 30, the most allowed.
  for (int i = 0; i < 28; ++i)
    ASSERT_EQ(save(goal("g" + std::to_string(i), 1, 0, "2027-01-01")), "ok");
  EXPECT_EQ(save(goal("one more", 1, 0, "2027-01-01")),
            "That is more goals than Marlow can track (30).");
  EXPECT_EQ(save(goal("TRIP", 7, 0, "2027-01-01")), "ok");  // editing still works at 30
}

TEST_F(GoalsTest, RemoveMatchesTheWholeNameIgnoringCase) {
  ASSERT_EQ(save(goal("car", 100, 0, "2027-01-01")), "ok");
  ASSERT_EQ(save(goal("boat", 100, 0, "2027-01-01")), "ok");
  const std::string before = setting("goals");
  // Removing ignores case but does not trim, so the leading space is enough to find nothing, and
  // the stored text stays as it was.
  EXPECT_EQ(outcome(goals::remove_goal(*app, " CAR")), "No such goal.");
  EXPECT_EQ(setting("goals"), before);
  EXPECT_EQ(outcome(goals::remove_goal(*app, "CAR")), "ok");
  EXPECT_EQ(names(), (std::vector<std::string>{"id2:boat"}));
}

TEST_F(GoalsTest, ReadsGiveMissingAndRepeatedIdsKeptOnce) {
  set("goals", "");
  EXPECT_EQ(outcome(goals::goals(*app), [](const auto& r) { return std::to_string(r.size()); }),
            "0");
  // Empty text reads as no goals, and with no ids to give there is nothing to write: the setting
  // stays empty and is not turned into "[]".
  ASSERT_EQ(outcome(goals::keep_ids(*app)), "ok");
  EXPECT_EQ(setting("goals"), "");
  // The second goal is in array form and repeats the id "x", and the third has no id. The first
  // holder of a repeated id keeps it; the other two need new ones.
  const std::string given =
      R"([{"id":"x","name":"a","targetCents":1,"savedCents":0,"byDate":"2027-01-01"},)"
      R"(["x","b",1,0,"2027-01-01"],{"name":"c","targetCents":1,"savedCents":0,"byDate":"2027-01-01","extra":1}])";
  set("goals", given);
  // A read, which may not write, gives ids for its own answer only.
  EXPECT_EQ(names(), (std::vector<std::string>{"x:a", "id1:b", "id2:c"}));
  // Nothing was stored by the first read, so this one makes new ids, id3 and id4. An id from a
  // plain read is therefore no lasting handle.
  EXPECT_EQ(names(), (std::vector<std::string>{"x:a", "id3:b", "id4:c"}));
  EXPECT_EQ(setting("goals"), given);

  // This is the step that stores the ids: id5 and id6 are made once and from here on each read
  // gives the same ones.
  ASSERT_EQ(outcome(goals::keep_ids(*app)), "ok");
  const std::string written = setting("goals");
  EXPECT_NE(written.find(R"({"id":"id6","name":"c","targetCents":1)"), std::string::npos);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(names(), (std::vector<std::string>{"x:a", "id5:b", "id6:c"}));
    ASSERT_EQ(outcome(goals::keep_ids(*app)), "ok");
  }
  // Neither the repeated reads nor the repeated calls asked for another id, and the stored text
  // did not change.
  EXPECT_EQ(ids_, 6);
  EXPECT_EQ(setting("goals"), written);

  set("goals", "[{]");
  // Only the start of the message is compared, as the rest is the parser's own detail.
  EXPECT_EQ(outcome(goals::goals(*app), [](const auto&) { return "rows"; })
                .rfind("saved goals are unreadable: ", 0),
            0u);
}

TEST_F(GoalsTest, AFailedRandomSourceWritesNothing) {
  // An empty string from the maker stands for a random source that failed.
  app->set_id_maker([] { return std::string(); });
  const std::string unsaved =
      R"([{"name":"a","targetCents":1,"savedCents":0,"byDate":"2027-01-01"}])";
  set("goals", unsaved);
  const std::string said =
      "Marlow could not give the goal an id: the system's random source failed.";
  // Even a read fails here, because the stored goal has no id and the answer would need one. An
  // empty id is never passed on.
  EXPECT_EQ(outcome(goals::goals(*app), [](const auto&) { return "rows"; }), said);
  EXPECT_EQ(save(goal("b", 1, 0, "2027-01-01")), said);
  EXPECT_EQ(outcome(goals::keep_ids(*app)), said);
  EXPECT_EQ(setting("goals"), unsaved);
}

TEST_F(GoalsTest, TheSystemRandomSourceGivesTwelveHexDigits) {
  // An empty function takes the test's maker out again, so the ids come from the system.
  app->set_id_maker({});
  ASSERT_EQ(save(goal("a", 1, 0, "2027-01-01")), "ok");
  ASSERT_EQ(save(goal("b", 1, 0, "2027-01-01")), "ok");
  const auto list = goals::saved_goals(*app);
  ASSERT_TRUE(list);
  for (const auto& g : *list) {
    EXPECT_EQ(g.id.size(), 12u);
    EXPECT_EQ(g.id.find_first_not_of("0123456789abcdef"), std::string::npos) << g.id;
  }
  // Chance alone would hardly ever repeat 12 hex digits, so equal ids would mean that the source
  // is not random.
  EXPECT_NE((*list)[0].id, (*list)[1].id);
}

TEST_F(GoalsTest, LinkedBalancesAndTypicalSavingFromTheBooks) {
  // Today 2026-03-15: the window is December to February; only February has lines.
  const auto savings = account("Savings", "savings");
  // February nets 90,000 - 30,000 = 60,000. December and January are empty and come first, so they
  // are skipped and the typical amount stays 60,000 and not a third of it.
  line(savings, "2026-02-10", 90'000, "Pay");
  line(savings, "2026-02-20", -30'000, "Rent");
  // The line still counts in the balance, 60,000 + 5,000 = 65,000, though not in the typical
  // month.
  line(savings, "2026-03-01", 5'000, "Later");  // after the window
  ASSERT_EQ(save(goal("Fund", 120'000, 0, "2026-09-15", {{savings, std::nullopt}})), "ok");
  const auto rows = goals::goals(*app);
  ASSERT_TRUE(rows) << rows.error().text();
  ASSERT_EQ(rows->size(), 1u);
  EXPECT_EQ((*rows)[0].saved_cents, 65'000);
  EXPECT_EQ((*rows)[0].typical_monthly_cents, 60'000);
  EXPECT_EQ((*rows)[0].months_left, 6);
  // 120,000 - 65,000 = 55,000 over 6 months is 9,166.67, rounded up. That is below the typical
  // 60,000, hence "on_track".
  EXPECT_EQ((*rows)[0].monthly_needed_cents, 9'167);
  EXPECT_EQ((*rows)[0].status, "on_track");
  // Looking up links trims the name and ignores case, so this finds "Fund" where a removal by the
  // same text would not.
  EXPECT_EQ(outcome(goals::goal_links(*app, " FUND "),
                    [](const auto& l) { return std::to_string(l.size()); }),
            "1");
  EXPECT_EQ(outcome(setup::savings_goal_count(*app), [](auto n) { return std::to_string(n); }),
            "1");
}

TEST_F(GoalsTest, AnAlternatePlanKeepsItsOwnList) {
  ASSERT_EQ(save(goal("Car", 100, 0, "2027-01-01")), "ok");
  const std::string base = setting("goals");
  // The new plan is the one viewed from here on, and it starts with the goals of the base plan:
  // removing "Car" below succeeds.
  ASSERT_TRUE(plans::new_plan_viewed(*app, "Move west"));
  ASSERT_EQ(save(goal("Boat", 100, 0, "2027-01-01")), "ok");
  ASSERT_EQ(outcome(goals::remove_goal(*app, "Car")), "ok");
  EXPECT_EQ(names(), (std::vector<std::string>{"id2:Boat"}));
  // Neither the added boat nor the removed car reached the base list, which is what the "goals"
  // setting holds.
  EXPECT_EQ(setting("goals"), base);
  // No plan id means the base plan, whose own list shows again with the car and its id1.
  ASSERT_EQ(outcome(plans::set_active_plan(*app, std::nullopt)), "ok");
  EXPECT_EQ(names(), (std::vector<std::string>{"id1:Car"}));
}

}  // namespace
}  // namespace fin_app::testing

// The Overview's widget layout and the spending pace card.
#include <gtest/gtest.h>

#include "app_fixture.hpp"
#include "fin_app/reports/dashboard.hpp"

namespace fin_app {
namespace {

using dashboard::DashboardLayout;
using dashboard::WidgetPlace;
using testing::AppTest;
using testing::day;

// Tests the rules a dashboard layout must pass, the JSON it is stored as and read from, and the
// running daily spending of one month beside the month before. The helper widget() builds a
// visible place with empty settings, so a case changes only the field it is about. The rules are
// tried in full on the check alone, without a store; the test that saves then needs just one
// refused layout to show that saving applies them and keeps what was stored before.
WidgetPlace widget(std::string key, std::uint8_t column = 0) {
  return WidgetPlace{std::move(key), column, false, fin_core::json::Json::object()};
}

TEST(DashboardCheck, FirstProblemWins) {
  DashboardLayout forty;
  for (int i = 0; i < 40; ++i) forty.widgets.push_back(widget("w" + std::to_string(i)));
  DashboardLayout forty_one = forty;
  forty_one.widgets.push_back(widget("extra"));
  const auto sized = [](std::size_t bytes) {
    // {"a":"xxx"} is 8 bytes around the text.
    WidgetPlace w = widget("pace");
    // For 2,048 bytes this writes 2,040 letters, which puts the settings text exactly at the
    // limit; one letter more is refused.
    w.settings["a"] = std::string(bytes - 8, 'x');
    return DashboardLayout{0, {w}};
  };
  struct Case {
    DashboardLayout layout;
    const char* want;
  };
  // A key has 1 to 40 characters, without blanks, dots or accented letters, and keys differing
  // only in case are different widgets. Columns count from 0, so 2 is already a third one. The row
  // with both a bad name and a duplicate pins which of the two problems is reported.
  const Case cases[] = {
      {forty, "ok"},
      {forty_one, "Keep it to 40 widgets or fewer."},
      {{0, {widget(std::string(40, 'k'))}}, "ok"},
      {{0, {widget(std::string(41, 'k'))}}, "A widget name is not valid."},
      {{0, {widget("")}}, "A widget name is not valid."},
      {{0, {widget("net worth")}}, "A widget name is not valid."},
      {{0, {widget("net.worth")}}, "A widget name is not valid."},
      {{0, {widget("caf\xc3\xa9")}}, "A widget name is not valid."},
      {{0, {widget("Pace"), widget("pace")}}, "ok"},
      {{0, {widget("pace"), widget("pace")}}, "The widget pace is listed twice."},
      {{0, {widget("pace", 2)}}, "The dashboard has two columns."},
      {{0, {widget("bad name"), widget("x"), widget("x")}}, "A widget name is not valid."},
      {sized(2048), "ok"},
      {sized(2049), "The settings for pace are too large."},
  };
  for (const Case& c : cases)
    EXPECT_EQ(testing::outcome(dashboard::check(c.layout)), c.want) << c.want;
}

class DashboardTest : public AppTest {};

TEST_F(DashboardTest, LayoutIsStoredAsCheckedAndReadBack) {
  auto none = dashboard::dashboard_layout(*app);
  ASSERT_TRUE(none);
  // With nothing stored yet, the reader gives the default layout and no error.
  EXPECT_EQ(*none, DashboardLayout{});

  WidgetPlace pace = widget("pace", 1);
  pace.hidden = true;
  // The keys are given out of order on purpose: the stored text below has them sorted at both
  // levels.
  pace.settings = fin_core::json::Json::parse(R"({"z":1,"a":{"y":2,"b":3}})");
  const DashboardLayout layout{3, {pace, widget("recap")}};
  auto saved = dashboard::save_dashboard_layout(*app, layout);
  ASSERT_TRUE(saved) << saved.error().text();
  EXPECT_EQ(
      setting("dashboard.layout"),
      R"({"version":3,"widgets":[{"key":"pace","column":1,"hidden":true,"settings":{"a":{"b":3,"y":2},"z":1}},)"
      R"({"key":"recap","column":0,"hidden":false,"settings":{}}]})");
  EXPECT_EQ(*dashboard::dashboard_layout(*app), layout);

  EXPECT_EQ(dashboard::save_dashboard_layout(*app, {0, {widget("x", 2)}}).error().text(),
            "The dashboard has two columns.");
  EXPECT_EQ(*dashboard::dashboard_layout(*app), layout);  // a refused layout stores nothing

  set("dashboard.layout", "{not json");
  // Stored text that is not JSON falls back to the default layout as well, so a damaged setting
  // does not make the read fail.
  EXPECT_EQ(*dashboard::dashboard_layout(*app), DashboardLayout{});
}

TEST(DashboardLayoutJson, DefaultsAndRefusals) {
  auto only_key = dashboard::layout_from_json(
      fin_core::json::Json::parse(R"({"widgets":[{"key":"pace"}],"x":1})"));
  ASSERT_TRUE(only_key) << only_key.error();
  // Only the key is required: column, hidden and settings take the values widget() uses, and the
  // unknown field x is ignored.
  EXPECT_EQ(only_key->widgets, (std::vector<WidgetPlace>{widget("pace")}));
  EXPECT_EQ(
      dashboard::layout_from_json(fin_core::json::Json::parse(R"({"widgets":[{"column":1}]})"))
          .error(),
      "missing field `key`");
  // The column is an 8-bit number, and 256 cut down to 8 bits would become 0, a valid column. It
  // has to be refused before it is narrowed.
  EXPECT_FALSE(dashboard::layout_from_json(
      fin_core::json::Json::parse(R"({"widgets":[{"key":"a","column":256}]})")));
  // Settings must be an object; an empty array is not taken for one.
  EXPECT_FALSE(dashboard::layout_from_json(
      fin_core::json::Json::parse(R"({"widgets":[{"key":"a","settings":[]}]})")));
}

TEST_F(DashboardTest, SpendingPaceRunsDayByDay) {
  const auto checking = account("Checking");
  line(checking, "2026-02-01", -1000, "Grocer");
  line(checking, "2026-02-27", -500, "Grocer");
  line(checking, "2026-03-02", -200, "Cafe");
  // More refunds than spending on one day adds nothing; it never lowers the sum.
  line(checking, "2026-03-05", -100, "Shop");
  const auto back = line(checking, "2026-03-05", 900, "Shop");
  // The mark makes this positive line count against spending and not as income. The day then nets
  // 100 - 900, which is below zero and counts as 0.
  ASSERT_EQ(sql(("UPDATE txn SET refund=1 WHERE id=" + std::to_string(back)).c_str()), "");
  line(checking, "2026-03-06", 5000, "Salary");  // income is no spending

  auto pace = dashboard::spending_pace(*app, " 2026-03-15 ");
  ASSERT_TRUE(pace) << pace.error().text();
  EXPECT_EQ(pace->this_month, "2026-03-01");
  EXPECT_EQ(pace->last_month, "2026-02-01");
  // The current month stops at the day asked for, while the month before is given whole so that
  // the two can be compared.
  ASSERT_EQ(pace->this_days.size(), 15u);
  ASSERT_EQ(pace->last_days.size(), 28u);
  // Index 0 is the first of the month and each entry is the sum so far: nothing on 1 March, 200
  // from 2 March on, and still 200 on 5 March despite the larger refund.
  EXPECT_EQ(pace->this_days[0], 0);
  EXPECT_EQ(pace->this_days[1], 200);
  EXPECT_EQ(pace->this_days[4], 200);
  EXPECT_EQ(pace->this_total, 200);
  // Up to 15 February only the first line counts; the 500 of 27 February shows in the month's
  // total alone.
  EXPECT_EQ(pace->last_same_day, 1000);
  EXPECT_EQ(pace->last_total, 1500);

  auto end_of_march = dashboard::spending_pace_on(*app, day("2026-03-31"));
  ASSERT_TRUE(end_of_march);
  EXPECT_EQ(end_of_march->last_same_day, 1500);  // February is shorter: its total
  // From January the month before lies in the previous year.
  auto new_year = dashboard::spending_pace_on(*app, day("2026-01-01"));
  ASSERT_TRUE(new_year);
  EXPECT_EQ(new_year->last_month, "2025-12-01");
  EXPECT_EQ(new_year->last_days.size(), 31u);
  EXPECT_EQ(dashboard::spending_pace(*app, "15/03/2026").error().text(), "not a date: 15/03/2026");
}

}  // namespace
}  // namespace fin_app

// Insights: which month, and each kind's sentence, over one store whose months each hold a case;
// the clock moves to the month after the case.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "app_fixture.hpp"
#include "fin_app/ask/insights.hpp"
#include "fin_app/budgets/budget.hpp"

namespace fin_app::insights {
namespace {

using testing::day;

class InsightsTest : public testing::AppTest {
 protected:
  std::vector<std::string> seen_on(std::string_view today) {
    clock->set(day(today));
    const auto list = insights(*app);
    if (!list) return {"! " + list.error().text()};
    std::vector<std::string> out;
    for (const auto& i : *list) out.push_back(i.kind + ": " + i.text);
    return out;
  }
};

TEST_F(InsightsTest, EachMonthsObservations) {
  const auto a = account("Checking");
  ASSERT_TRUE(budget::set_side_budget(*app, "Dining out", 25000, std::nullopt));
  ASSERT_TRUE(budget::set_side_budget(*app, "*", 100, std::nullopt));
  // May and June 2025: a kept share with its fraction dropped, one category up by enough, one
  // up by $60 that is under a quarter, two lines without a category.
  line(a, "2025-05-04", -20000, "Bistro", "Dining out");
  line(a, "2025-05-05", -40000, "Grocer", "Groceries");
  line(a, "2025-06-01", 500000, "Employer", "Salary");
  line(a, "2025-06-04", -26000, "Bistro", "Dining out");
  line(a, "2025-06-05", -46000, "Grocer", "Groceries");
  line(a, "2025-06-06", -302544, "Landlord", "Rent");
  line(a, "2025-06-07", -1000, "Mystery");
  line(a, "2025-06-08", -1000, "Mystery two");
  // July and August: more out than in; two equal rises, the first name in byte order shown.
  line(a, "2025-07-04", -20000, "Shop", "Coffee");
  line(a, "2025-07-05", -20000, "Shop", "Books");
  line(a, "2025-08-01", 100000, "Employer", "Salary");
  line(a, "2025-08-04", -26000, "Shop", "Coffee");
  line(a, "2025-08-05", -26000, "Shop", "Books");
  line(a, "2025-08-06", -98000, "Landlord", "Rent");
  // December alone: no income, and no month before it with lines.
  line(a, "2025-12-03", -1000, "Mystery");
  // February 2026: all that came in went out.
  line(a, "2026-02-01", 10000, "Employer", "Salary");
  line(a, "2026-02-02", -10000, "Landlord", "Rent");

  using V = std::vector<std::string>;
  EXPECT_EQ(seen_on("2025-07-03"),
            (V{"savings: In June you kept $1,234 of the $5,000 that came in (24%).",
               "category_up: Dining out was $260 in June, up $60 from May's $200.",
               "overspent: Dining out went $10 over its $250 budget in June.",
               "needs_category: 2 transactions in June still need a category."}));
  EXPECT_EQ(seen_on("2025-09-30"),
            (V{"savings: In August you spent $500 more than came in.",
               "category_up: Books was $260 in August, up $60 from July's $200."}));
  // Early in January with December recorded: December, last month.
  EXPECT_EQ(seen_on("2026-01-02"),
            (V{"savings: No income was recorded in December; spending was $10.",
               "needs_category: 1 transaction in December still needs a category."}));
  // Nothing last month: this month's lines.
  EXPECT_EQ(seen_on("2025-12-20"),
            (V{"savings: No income was recorded in December; spending was $10.",
               "needs_category: 1 transaction in December still needs a category."}));
  EXPECT_EQ(seen_on("2026-03-01"),
            (V{"savings: In February you kept $0 of the $100 that came in (0%)."}));
  EXPECT_EQ(seen_on("2025-11-15"), V{});
  // A failing read gives its message, not the insights made before it.
  fail_reading("budgets");
  EXPECT_EQ(seen_on("2025-07-03"), V{"! database error: integer overflow"});
  read_settings_again();
}

TEST(InsightsShare, KeptPercentIsWideAndDropsTheFraction) {
  EXPECT_EQ(kept_percent(123456, 500000), 24);
  EXPECT_EQ(kept_percent(0, 500000), 0);
  EXPECT_EQ(kept_percent(INT64_MAX / 2, INT64_MAX), 49);
  EXPECT_EQ(kept_percent(INT64_MAX, INT64_MAX), 100);
  EXPECT_EQ(month_name(day("2026-09-30")), "September");
}

}  // namespace
}  // namespace fin_app::insights

// Portfolio years: the simple Dietz returns beside the market's, compounded; saving and removing
// years; the investment checkup's age; which account kinds are investments.
#include "fin_app/goals/returns.hpp"
#include "fin_app/goals/investments.hpp"

#include <gtest/gtest.h>

#include "app_fixture.hpp"
#include "fin_app/household/household.hpp"

namespace fin_app::testing {
namespace {

using returns::PortfolioYear;

TEST(YearlyReturns, DietzReturnsBesideTheMarket) {
  // The second value of each row is the market's rate for that year.
  const std::vector<fin_plan::backtest::HistoryYear> history{
      {2020, 0.10, 0, 0, 0}, {2021, 0.20, 0, 0, 0}, {2022, -0.10, 0, 0, 0}};
  // The gain is end minus start minus added, and the rate divides it by the start plus half of
  // what was added. For 2021 that is 12,000,000 - 11,500,000 + 5,000,000 = 5,500,000, over
  // 11,500,000 - 2,500,000 = 9,000,000.
  const std::vector<PortfolioYear> years{
      {2019, 500, 1'000, 0},                         // before the history: no market rate
      {2020, 10'000'000, 11'500'000, 500'000},       // a return of 1,000,000 / 10,250,000
      {2021, std::nullopt, 12'000'000, -5'000'000},  // starts at last year's end
      {2023, std::nullopt, 9'000, 0},                // after a gap: no start, no return
      {2024, 0, 100, 0},                             // a start of 0 with nothing added
  };
  const auto r = returns::report(years, history);
  // This is the last year of the market history, although the portfolio years run on to 2024.
  EXPECT_EQ(r.data_through, 2022);
  ASSERT_EQ(r.years.size(), 5u);
  EXPECT_EQ(r.years[0].sp500_rate, std::nullopt);
  EXPECT_EQ(r.years[1].gain_cents, 1'000'000);
  ASSERT_TRUE(r.years[1].return_rate);
  EXPECT_NEAR(*r.years[1].return_rate, 0.097561, 1e-6);
  EXPECT_EQ(r.years[2].start_cents, 11'500'000);
  EXPECT_EQ(r.years[2].gain_cents, 5'500'000);
  EXPECT_NEAR(*r.years[2].return_rate, 5'500'000.0 / 9'000'000.0, 1e-12);
  // With no 2022 entry there is no end value to carry over. The gain stays 0, since counting all
  // 9,000 as gain would pass the whole balance off as growth.
  EXPECT_EQ(r.years[3].start_cents, 0);
  EXPECT_EQ(r.years[3].gain_cents, 0);
  EXPECT_EQ(r.years[3].return_rate, std::nullopt);
  // A start given as 0 differs from a missing one: the gain of 100 is real, but the base is 0, so
  // there is no rate to divide out.
  EXPECT_EQ(r.years[4].gain_cents, 100);
  EXPECT_EQ(r.years[4].return_rate, std::nullopt);
  // Only 2020 and 2021 have both rates.
  const double yours = (1 + *r.years[1].return_rate) * (1 + *r.years[2].return_rate) - 1;
  // 2019 doubled from 500 to 1,000 but has no market rate, so it is left out. Both totals thus
  // cover the same two years: about 0.768 here against 0.32 for the market.
  EXPECT_DOUBLE_EQ(*r.yours_total, yours);
  EXPECT_DOUBLE_EQ(*r.sp500_total, 1.1 * 1.2 - 1);
  // A missing rate is written as null, so the key is present in either case.
  EXPECT_EQ(fin_core::json::write(returns::to_json(r.years[3])),
            R"({"year":2023,"startCents":0,"endCents":9000,"addedCents":0,"gainCents":0,)"
            R"("returnRate":null,"sp500Rate":null})");

  // With no years the totals are null rather than 0, while dataThrough still comes from the
  // history.
  const auto empty = returns::report({}, history);
  EXPECT_EQ(fin_core::json::write(returns::to_json(empty)),
            R"({"years":[],"yoursTotal":null,"sp500Total":null,"dataThrough":2022})");
}

class ReturnsTest : public AppTest {
 protected:
  // Gives the number of years kept after the save, or the error's words, so both results compare
  // as text.
  std::string save(PortfolioYear y) {
    return outcome(returns::set_portfolio_year(*app, y),
                   [](const auto& r) { return std::to_string(r.years.size()); });
  }
};

TEST_F(ReturnsTest, SavingChecksThenKeepsOneEntryPerYearInOrder) {
  struct Case {
    PortfolioYear year;
    const char* said;
  };
  // The fields are year, start, end and added. Start and end may not be negative; added may, as
  // money taken out, but its size is capped in both directions.
  const Case cases[] = {
      {{1899, std::nullopt, 0, 0}, "Choose a year from 1900 to 2026."},
      {{2027, std::nullopt, 0, 0}, "Choose a year from 1900 to 2026."},
      {{2020, std::nullopt, -1, 0}, "A value can't be negative."},
      {{2020, -1, 0, 0}, "A value can't be negative."},
      {{2020, std::nullopt, 100'000'000'001, 0}, "That amount is too large."},
      {{2020, 100'000'000'001, 0, 0}, "That amount is too large."},
      {{2020, std::nullopt, 0, -100'000'000'001}, "That amount is too large."},
  };
  for (const Case& c : cases) EXPECT_EQ(save(c.year), c.said) << c.year.year;
  // No refused save wrote anything, not even an empty list.
  EXPECT_EQ(setting("portfolio_years"), "(absent)");

  // The later year goes in first to show that the list is sorted. The third save hits 2026 again
  // and replaces the whole entry, so the count stays 2.
  EXPECT_EQ(save({2026, std::nullopt, 5, -5'000'000}), "1");
  EXPECT_EQ(save({1900, 1, 2, 3}), "2");
  EXPECT_EQ(save({2026, 7, 8, 9}), "2");
  EXPECT_EQ(setting("portfolio_years"),
            R"([{"year":1900,"startCents":1,"endCents":2,"addedCents":3},)"
            R"({"year":2026,"startCents":7,"endCents":8,"addedCents":9}])");
  // Removing a year that is not there is no error and changes nothing.
  EXPECT_EQ(outcome(returns::remove_portfolio_year(*app, 1999),
                    [](const auto& r) { return std::to_string(r.years.size()); }),
            "2");
  EXPECT_EQ(outcome(returns::remove_portfolio_year(*app, 1900),
                    [](const auto& r) { return std::to_string(r.years.front().year); }),
            "2026");

  set("portfolio_years", R"([{"year":2020,"endCents":1,"addedCents":0},[2010,null,3,0]])");
  // Stored entries may be objects or plain arrays in field order, and may leave out the start.
  // They are put in year order on reading, so 2010 comes first though it is stored second.
  const auto years = returns::portfolio_years(*app);
  ASSERT_TRUE(years);
  EXPECT_EQ(years->front().year, 2010);
  set("portfolio_years", R"([{"year":2020}])");
  // Searching backwards from position 0 can match only at the start, so this checks the beginning
  // of the message and ignores what follows.
  EXPECT_EQ(outcome(returns::yearly_returns(*app), [](const auto&) { return "report"; })
                .rfind("yearly values are unreadable: missing field `endCents`", 0),
            0u);
}

TEST_F(ReturnsTest, CheckupAgeFromTheFirstPerson) {
  fin_plan::investments::Holding fund;
  fund.name = "Index fund";
  fund.value_cents = 100'000;
  fund.asset_class = fin_plan::investments::Class::Stock;
  const std::vector<fin_plan::investments::Holding> holdings{fund};
  EXPECT_EQ(outcome(returns::investment_checkup(*app, fin_plan::investments::Risk::Moderate),
                    [](const auto&) { return "checkup"; }),
            "Add at least one holding.");
  ASSERT_TRUE(investments::save_holdings(*app, holdings));
  // The target of the first mix entry, as the app works it out from the stored holdings and
  // household. It returns -1.0 on failure where at_age returns -2.0, so two failures can never
  // compare as equal.
  const auto target = [&] {
    const auto c = returns::investment_checkup(*app, fin_plan::investments::Risk::Moderate);
    EXPECT_TRUE(c) << c.error().text();
    return c ? c->mix.at(0).target : -1.0;
  };
  const auto at_age = [&](std::int32_t age) {
    const auto c =
        fin_plan::investments::checkup(holdings, fin_plan::investments::Risk::Moderate, age);
    return c ? c->mix.at(0).target : -2.0;
  };
  // Only the people are replaced; the rest comes from the sample household. The text is set
  // directly, which lets "someday" through as a birth date.
  const auto stored = [&](std::vector<household::PersonRow> people) {
    household::Household h = household::Household::sample();
    h.people = std::move(people);
    set("household", h.serialize());
  };
  stored({});
  // With nobody in the household the age is taken as 45.
  EXPECT_EQ(target(), at_age(45));
  household::PersonRow ann;
  ann.name = "Ann";
  ann.birthDate = "1960-03-16";
  ann.retireAge = 67;
  stored({ann});
  // Born 1960-03-16 with today at 2026-03-15: 2026 - 1960 is 66, less one because the birthday has
  // not come yet.
  EXPECT_EQ(target(), at_age(65));  // the birthday is tomorrow
  ann.birthDate = "someday";
  stored({ann});
  // A birth date that does not read falls back to 45 as well, instead of failing the checkup.
  EXPECT_EQ(target(), at_age(45));
}

TEST(InvestmentKinds, SubstringsInAnyCase) {
  // The match is on any part of the word: "spiral" counts because it contains "ira".
  for (const char* kind :
       {"investment", "Retirement", "BROKERAGE", "Roth IRA", "401(k)", "403(b)", "hsa", "spiral"})
    EXPECT_TRUE(returns::is_investment_kind(kind)) << kind;
  for (const char* kind : {"checking", "savings", "credit", ""})
    EXPECT_FALSE(returns::is_investment_kind(kind)) << kind;
}

}  // namespace
}  // namespace fin_app::testing

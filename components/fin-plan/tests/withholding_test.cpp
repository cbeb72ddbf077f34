// The withholding entries and the check of what is withheld against the wages' tax.
#include "fin_plan/withholding.hpp"

#include <gtest/gtest.h>

#include "fin_plan/tax/amounts.hpp"
#include "income_streams.hpp"

namespace fin_plan::withholding {
namespace {

using fin_plan::testing::stream;

// Reads and writes back, so the text shows what was really understood. A refusal comes back as its
// message, which lets good and bad input share one table.
std::string entries_of(std::string_view text) {
  const auto got = read_entries(text);
  return got ? write_entries(*got) : got.error();
}

TEST(Withholding, StoredEntries) {
  // An entry may be an object or a bare list in the order label, person, federal, state; both are
  // written back as objects. An unknown key such as `x` is dropped, while a missing amount or a
  // negative person refuses the input.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {R"([{"label":"Salary","person":1,"federalCents":5,"stateCents":6,"x":0},["B",0,1,2]])",
       R"([{"label":"Salary","person":1,"federalCents":5,"stateCents":6},{"label":"B","person":0,"federalCents":1,"stateCents":2}])"},
      {R"([{"label":"Salary","person":1,"federalCents":5}])", "missing field `stateCents`"},
      {R"([["B",0,1]])", "missing field `stateCents`"},
      {R"([{"label":"S","person":-1,"federalCents":5,"stateCents":6}])",
       "invalid value: integer `-1`, expected u64"},
      {R"({"label":"S"})", "invalid type: map, expected a sequence"},
  };
  for (const auto& [text, want] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(entries_of(text), want);
  }
}

TEST(Withholding, RecordingKeepsOneEntryPerPersonAndLabel) {
  std::vector<Withheld> entries;
  // Asserted, since the final comparison makes sense only if each of the four calls succeeded.
  ASSERT_TRUE(record(entries, "Acme salary", 0, 100, 10));
  ASSERT_TRUE(record(entries, "Acme salary", 1, 200, 20));  // another person
  ASSERT_TRUE(record(entries, "acme salary", 0, 300, 30));  // another label
  ASSERT_TRUE(record(entries, "Acme salary", 0, 400, 40));  // replaces the first, in place
  // Four calls leave three entries, in the order their keys were first recorded. The last call
  // changes the amounts at the front instead of adding a row at the end.
  EXPECT_EQ(entries, (std::vector<Withheld>{{"Acme salary", 0, 400, 40},
                                            {"Acme salary", 1, 200, 20},
                                            {"acme salary", 0, 300, 30}}));
  // One cent above the limit, under a key that already exists, so a refusal that came after the
  // write would show in the stored entry.
  EXPECT_EQ(record(entries, "Acme salary", 0, tax::kLargestAmount + 1, 0).error(),
            "That amount is too large.");
  // The refused call left the earlier 400 in place.
  EXPECT_EQ(entries.front().federal_cents, 400);
}

// The year is fixed at 2026. Texas has no tax on wages, so by default the state estimate is 0 and
// the state difference is simply what was withheld.
std::string check_of(const std::vector<IncomeStream>& streams, const std::vector<Withheld>& entries,
                     std::string_view filing = "single", std::string_view state = "TX") {
  const auto got = check(2026, streams, filing, state, entries);
  return got ? fin_core::json::write(to_json(*got)) : got.error();
}

TEST(Withholding, Check) {
  IncomeStream salary = stream("Acme salary", 0, 10000000);
  // The contribution comes off before tax: 10,000,000 − 500,000 = 9,500,000 of wages. Less the
  // 1,610,000 deduction, 7,890,000 is taxed: 124,000 at 10%, 456,000 at 12% and 627,000 at 22%
  // make 1,207,000.
  salary.contribution_cents = 500000;
  // The difference is withheld minus estimated, so 1,000,000 − 1,207,000 = −207,000, and a
  // negative figure means too little was withheld.
  const std::vector<Withheld> acme{{"Acme salary", 0, 1000000, 0}};
  EXPECT_EQ(
      check_of({salary}, acme),
      R"({"taxableWagesCents":9500000,"federal":{"estimatedCents":1207000,"withheldCents":1000000,"differenceCents":-207000},)"
      R"("state":{"estimatedCents":0,"withheldCents":0,"differenceCents":0},"missing":[],"stateIsEstimate":false})");
  // Without entries every counted stream is missing and each difference is minus the estimate.
  EXPECT_EQ(
      check_of({salary}, {}),
      R"({"taxableWagesCents":9500000,"federal":{"estimatedCents":1207000,"withheldCents":0,"differenceCents":-1207000},)"
      R"("state":{"estimatedCents":0,"withheldCents":0,"differenceCents":0},"missing":["Acme salary"],"stateIsEstimate":false})");

  // Neither counted nor missing: ended, not started, not wages, self-employment, a one-year
  // amount, nothing paid.
  IncomeStream ended = stream("Ended", 0, 5000000);
  ended.end_year = 2025;
  IncomeStream later = stream("Later", 0, 5000000);
  later.start_year = 2027;
  IncomeStream pension = stream("Pension", 0, 5000000);
  pension.kind = "pension";
  IncomeStream shop = stream("Shop", 0, 5000000);
  shop.self_employed = true;
  IncomeStream bonus = stream("Bonus", 0, 5000000);
  // Starting and ending in the checked year is what marks this as a one-year amount; the same
  // stream without those years would count.
  bonus.start_year = 2026;
  bonus.end_year = 2026;
  IncomeStream over_saved = stream("Side job", 0, 100000);
  // The contribution is larger than the pay, so the taxable wages stop at 0 instead of going
  // negative. The stream's entry is still counted, which is where the 7 and 3 come from.
  over_saved.contribution_cents = 300000;
  EXPECT_EQ(
      check_of({ended, later, pension, shop, bonus, stream("Unpaid", 0, 0), over_saved},
               {{"Side job", 0, 7, 3}}),
      R"({"taxableWagesCents":0,"federal":{"estimatedCents":0,"withheldCents":7,"differenceCents":7},)"
      R"("state":{"estimatedCents":0,"withheldCents":3,"differenceCents":3},"missing":[],"stateIsEstimate":false})");

  // Entries match by person and by the label byte for byte.
  const std::vector<IncomeStream> two{stream("Salary", 0, 100), stream("Salary", 1, 100),
                                      stream("Acme", 1, 100)};
  // The entries are in a different order from the streams, so matching cannot go by position.
  // `ACME` matches no stream: its 1,000 stays out of both sums and `Acme` is reported missing.
  const auto both = check(
      2026, two, "married_joint", "TX",
      std::vector<Withheld>{{"Salary", 1, 20, 2}, {"Salary", 0, 10, 1}, {"ACME", 1, 1000, 1000}});
  // Must hold before the result is dereferenced below.
  ASSERT_TRUE(both);
  EXPECT_EQ(both->federal.withheld_cents, 30);
  EXPECT_EQ(both->state.withheld_cents, 3);
  EXPECT_EQ(both->missing, std::vector<std::string>{"Acme"});

  // Not every row is a refusal. With two entries for one person and label only the first counts,
  // so the sum stays at the limit and the check succeeds. Spread over two matching streams, the
  // same amounts pass the limit by one and are refused, as are wages that add up to one above it.
  // The filing status is case-sensitive.
  const std::pair<std::string, std::string_view> refusals[] = {
      {check_of({salary}, acme, "Single"), "Choose a filing status."},
      {check_of({salary}, acme, "single", "ZZ"), "unknown state ZZ"},
      {check_of({salary}, {{"Acme salary", 0, tax::kLargestAmount, 0}, {"Acme salary", 0, 1, 0}}),
       R"({"taxableWagesCents":9500000,"federal":{"estimatedCents":1207000,"withheldCents":100000000000000,"differenceCents":99999998793000},)"
       R"("state":{"estimatedCents":0,"withheldCents":0,"differenceCents":0},"missing":[],"stateIsEstimate":false})"},
      {check_of({salary, stream("Second", 0, 100)},
                {{"Acme salary", 0, tax::kLargestAmount, 0}, {"Second", 0, 1, 0}}),
       "That amount is too large."},
      {check_of({stream("A", 0, tax::kLargestAmount), stream("B", 0, 1)}, {}),
       "That amount is too large."},
  };
  for (const auto& [got, want] : refusals) EXPECT_EQ(got, want);
}

TEST(Withholding, WhatTheQuarterlyEstimateCountsOn) {
  const std::vector<IncomeStream> salary{stream("Salary", 0, 5000000)};
  // Takes the result of the check directly, whether it succeeded or failed, and gives the federal
  // amount withheld.
  EXPECT_EQ(withheld_federal(
                check(2026, salary, "single", "TX", std::vector<Withheld>{{"Salary", 0, 400, 0}})),
            std::optional<std::int64_t>(400));
  // With no entries the answer is empty rather than 0, so a caller can tell nothing recorded from
  // nothing withheld.
  EXPECT_EQ(withheld_federal(check(2026, salary, "single", "TX", {})), std::nullopt);
  // `none` is not a filing status, so the check fails. The error becomes an empty value even
  // though an entry for the salary exists.
  EXPECT_EQ(withheld_federal(
                check(2026, salary, "none", "TX", std::vector<Withheld>{{"Salary", 0, 400, 0}})),
            std::nullopt);
}

}  // namespace
}  // namespace fin_plan::withholding

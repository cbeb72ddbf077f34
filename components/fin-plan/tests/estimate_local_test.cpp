// The quick estimate, the by-rate view, the child tax credit and the local income taxes.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "fin_core/json.hpp"
#include "fin_plan/estimate.hpp"
#include "fin_plan/family.hpp"
#include "fin_plan/local.hpp"
#include "fin_plan/tax/byrate.hpp"

namespace fin_plan {
namespace {

using tax::federal::FederalTaxYear;
using tax::federal::FilingStatus;

// Returns the JSON or, for a refused request, the error text, so the table below can hold both
// kinds of outcome in one column.
std::string estimate_of(std::int64_t wages, FilingStatus filing, const std::string& state) {
  const auto got = estimate::estimate({wages, filing, state});
  return got ? fin_core::json::write(estimate::to_json(*got)) : got.error();
}

// On 10,000,000 cents in Texas the total is 1,317,000 federal plus 765,000 FICA (7.65%), 2,082,000
// in all, or 0.2082 of wages. marginalRate is the federal one: it stays 0.22 when Illinois adds a
// state tax. Zero wages give an effective rate of 0.0, not a division by zero, and the lowest
// bracket's 0.1. Amounts up to 100,000,000,000,000 either way are accepted, and one cent more is
// refused.
TEST(QuickEstimate, Cases) {
  const std::tuple<std::int64_t, FilingStatus, const char*, const char*> cases[] = {
      {10000000, FilingStatus::Single, "TX",
       R"({"federalCents":1317000,"stateCents":0,"ficaCents":765000,"totalCents":2082000,"effectiveRate":0.2082,"marginalRate":0.22,"stateIsEstimate":false})"},
      {0, FilingStatus::Single, "TX",
       R"({"federalCents":0,"stateCents":0,"ficaCents":0,"totalCents":0,"effectiveRate":0.0,"marginalRate":0.1,"stateIsEstimate":false})"},
      // The state is taxed on the federal adjusted gross income; lower case finds the record.
      {10000000, FilingStatus::Single, "il",
       R"({"federalCents":1317000,"stateCents":480521,"ficaCents":765000,"totalCents":2562521,"effectiveRate":0.2562521,"marginalRate":0.22,"stateIsEstimate":false})"},
      {12000000, FilingStatus::Single, "NY",
       R"({"federalCents":1757000,"stateCents":618011,"ficaCents":918000,"totalCents":3293011,"effectiveRate":0.2744175833333333,"marginalRate":0.22,"stateIsEstimate":true})"},
      {10000000, FilingStatus::Single, "zz", "unknown state zz"},
      {10000000, FilingStatus::Single, "", "unknown state "},
      {100'000'000'000'000, FilingStatus::Single, "zz", "unknown state zz"},
      {100'000'000'000'001, FilingStatus::Single, "TX", "That amount is too large."},
      {-100'000'000'000'001, FilingStatus::Single, "TX", "That amount is too large."},
  };
  for (const auto& [wages, filing, state, want] : cases) {
    SCOPED_TRACE(state);
    EXPECT_EQ(estimate_of(wages, filing, state), want);
  }
  // At the limit both ways the estimate still answers.
  EXPECT_TRUE(estimate::estimate({100'000'000'000'000, FilingStatus::MarriedJoint, "CA"}));
  // Negative wages inside the limit are not refused. These two checks ask just for an answer and
  // leave its figures open.
  EXPECT_TRUE(estimate::estimate({-100'000'000'000'000, FilingStatus::Single, "NY"}));
}

// Parses without checking, so the rows below must be well-formed JSON; what they test is the
// reader, not the parser. Writing the filing status back as text shows which value was picked, and
// the state comes back as it was typed.
std::string request_of(const char* json) {
  const auto got = estimate::tax_request_from_json(*fin_core::json::parse(json));
  if (!got) return got.error();
  return std::to_string(got->wages_cents) + " " +
         std::string(tax::federal::filing_text(got->filing)) + " " + got->state;
}

// A request may be an object, where unknown keys are ignored, or an array in field order, where an
// extra element is an error. A filing status may be a plain string or an object with that one key
// and null. 5.5 is refused and not rounded. The error texts are compared word for word, so a
// change of wording has to be made here too.
TEST(QuickEstimate, RequestReader) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"wagesCents": 5, "filing": "single", "state": "ny", "other": 1})", "5 single ny"},
      {R"([5, {"married_joint": null}, "CA"])", "5 married_joint CA"},
      {R"({"wagesCents": 5, "state": "ny"})", "missing field `filing`"},
      {R"({"wagesCents": 5.5, "filing": "single", "state": "ny"})",
       "invalid type for field `wagesCents`: expected an integer"},
      {R"({"wagesCents": 5, "filing": "joint", "state": "ny"})",
       "unknown variant `joint`, expected one of `single`, `married_joint`, `married_separate`, "
       "`head_of_household`"},
      {R"({"wagesCents": 5, "filing": "single", "state": 7})",
       "invalid type for field `state`: expected a string"},
      {R"([5, "single", "ny", 1])", "invalid length 4, expected 3 elements"},
  };
  for (const auto& [json, want] : cases) {
    SCOPED_TRACE(json);
    EXPECT_EQ(request_of(json), want);
  }
}

// The tax table and the year are separate arguments: the year passed here is the label that comes
// back in the JSON.
std::string by_rate_of(FilingStatus status, std::int64_t income) {
  return fin_core::json::write(
      tax::byrate::to_json(tax::byrate::by_rate(FederalTaxYear::y2026(), status, 2026, income)));
}

// For 6,000,000 the slice at rate 0 holds the 1,610,000 that is not taxed, leaving 4,390,000. Then
// 0.1 * 1,240,000 + 0.12 * 3,150,000 = 124,000 + 378,000 = 502,000. For 1,000,000 that first slice
// holds the income itself, not the whole deduction, so the slices still add up. A negative income
// is reported as 0. Unused rates keep a slice of zero cents.
TEST(ByRate, YearsSplitByRate) {
  const std::pair<std::int64_t, const char*> cases[] = {
      {6000000,
       R"({"year":2026,"agiCents":6000000,"taxableCents":4390000,"slices":[{"rate":0.0,"cents":1610000},{"rate":0.1,"cents":1240000},{"rate":0.12,"cents":3150000},{"rate":0.22,"cents":0},{"rate":0.24,"cents":0},{"rate":0.32,"cents":0},{"rate":0.35,"cents":0},{"rate":0.37,"cents":0}],"taxCents":502000,"effectiveRate":0.08366666666666667})"},
      {1000000,
       R"({"year":2026,"agiCents":1000000,"taxableCents":0,"slices":[{"rate":0.0,"cents":1000000},{"rate":0.1,"cents":0},{"rate":0.12,"cents":0},{"rate":0.22,"cents":0},{"rate":0.24,"cents":0},{"rate":0.32,"cents":0},{"rate":0.35,"cents":0},{"rate":0.37,"cents":0}],"taxCents":0,"effectiveRate":0.0})"},
      {-5,
       R"({"year":2026,"agiCents":0,"taxableCents":0,"slices":[{"rate":0.0,"cents":0},{"rate":0.1,"cents":0},{"rate":0.12,"cents":0},{"rate":0.22,"cents":0},{"rate":0.24,"cents":0},{"rate":0.32,"cents":0},{"rate":0.35,"cents":0},{"rate":0.37,"cents":0}],"taxCents":0,"effectiveRate":0.0})"},
  };
  for (const auto& [income, want] : cases) {
    SCOPED_TRACE(income);
    EXPECT_EQ(by_rate_of(FilingStatus::Single, income), want);
  }
  // The slices add up to the income, into the top bracket too.
  for (const FilingStatus status : tax::federal::kFilingStatuses) {
    // The year 2030 goes with the 2026 table, so the table does not have to belong to the year
    // asked for. $900,000 is enough to reach the top rate under each filing status.
    const auto y = tax::byrate::by_rate(FederalTaxYear::y2026(), status, 2030, 90000000);
    std::int64_t sum = 0;
    for (const auto& s : y.slices) sum += s.cents;
    EXPECT_EQ(sum, 90000000);
    // Works the tax out a second way, straight from the brackets, to show that the split by rate
    // and the bracket table agree.
    EXPECT_EQ(y.tax_cents,
              FederalTaxYear::y2026().brackets(status).tax_between(0, y.taxable_cents));
  }
}

// The list version must give the same figures as a single year, in the order given, and an empty
// list gives an empty result. refusal is a separate check that returns no value when the list is
// acceptable.
TEST(ByRate, ListsAndTheirLimits) {
  using tax::byrate::YearIncome;
  const std::vector<YearIncome> two{{2026, 6000000}, {2027, 1000000}};
  const auto years = tax::byrate::years_by_rate(FederalTaxYear::y2026(), FilingStatus::Single, two);
  ASSERT_EQ(years.size(), 2u);
  EXPECT_EQ(years[0].tax_cents, 502000);
  EXPECT_EQ(years[1].year, 2027);
  EXPECT_TRUE(
      tax::byrate::years_by_rate(FederalTaxYear::y2026(), FilingStatus::Single, {}).empty());

  // Sits on both limits at once, 200 years and the largest amount, and must pass.
  std::vector<YearIncome> many(200, YearIncome{2026, 100'000'000'000'000});
  EXPECT_EQ(tax::byrate::refusal(many), std::nullopt);
  // The added year has an amount of 0, so it is the count of 201 that gets refused.
  many.push_back({2026, 0});
  EXPECT_EQ(tax::byrate::refusal(many), "Too many years at once.");
  // The first entry is fine and the second is one cent too low, so the check has to look past the
  // start of the list and at negative amounts too.
  const std::vector<YearIncome> huge{{2026, 1}, {2027, -100'000'000'000'001}};
  EXPECT_EQ(tax::byrate::refusal(huge), "That amount is too large.");
  const std::vector<YearIncome> low{{2026, -100'000'000'000'000}};
  EXPECT_EQ(tax::byrate::refusal(low), std::nullopt);
}

// The year must fit a signed 32-bit integer: 4,000,000,000 is above 2,147,483,647 and is refused,
// not wrapped round. A negative income is read as it stands; by_rate is where it becomes 0.
TEST(ByRate, YearIncomeReader) {
  const auto read = [](const char* json) {
    const auto got = tax::byrate::year_income_from_json(*fin_core::json::parse(json));
    return got ? std::to_string(got->year) + " " + std::to_string(got->agi_cents) : got.error();
  };
  EXPECT_EQ(read(R"({"year": 2031, "agiCents": -4})"), "2031 -4");
  EXPECT_EQ(read("[2031, 9]"), "2031 9");
  EXPECT_EQ(read(R"({"year": 2031})"), "missing field `agiCents`");
  EXPECT_EQ(read(R"({"year": 4000000000, "agiCents": 1})"),
            "invalid value for field `year`: 4000000000, expected a 32-bit whole number");
  EXPECT_EQ(read(R"({"year": 2031, "agiCents": "9"})"),
            "invalid type for field `agiCents`: expected an integer");
}

// The credit is 220,000 cents a child, less 5,000 for each started 100,000 of income above
// 20,000,000, or above 40,000,000 for a joint return. At 28,800,000 that is 88 * 5,000 = 440,000,
// which uses up two children's credit exactly; beyond that it stays at 0. A hugely negative income
// gives the full credit.
TEST(ChildTaxCredit, Cases) {
  const std::tuple<FilingStatus, std::int64_t, std::uint32_t, std::int64_t> cases[] = {
      {FilingStatus::Single, 20000000, 2, 440000},
      {FilingStatus::Single, 20000001, 2, 435000},  // one started thousand
      {FilingStatus::Single, 20100000, 2, 435000},
      {FilingStatus::Single, 20100001, 2, 430000},
      {FilingStatus::Single, 28800000, 2, 0},
      {FilingStatus::Single, 90000000, 2, 0},
      {FilingStatus::MarriedJoint, 40000000, 2, 440000},
      {FilingStatus::HeadOfHousehold, 20000001, 1, 215000},
      {FilingStatus::Single, 0, 0, 0},
      {FilingStatus::Single, -9000000000000000000, 3, 660000},
  };
  for (const auto& [status, income, children, want] : cases) {
    SCOPED_TRACE(income);
    EXPECT_EQ(family::child_tax_credit(status, income, children), want);
  }
}

TEST(LocalTax, Schedules) {
  // Carries all three possible bases, because each place taxes one of them. Rows that fill in more
  // than one show which is used: Yonkers ignores its wages, and Baltimore takes 3.2% of the
  // 5,000,000 and not of the 10,000,000.
  struct Case {
    const char* key;
    FilingStatus status;
    std::int64_t wages, state_taxable, state_tax, want;
  };
  // Frederick's rate applies to the whole amount, not to the part above a step: 2,500,000 at 2.25%
  // is 56,250, while one cent more puts it all at 2.75%, 68,750. Yonkers takes 16.75% of the state
  // tax, so 100,000 gives 16,750. A negative base gives 0 whether it is wages, taxable income or
  // state tax.
  const Case cases[] = {
      {"nyc", FilingStatus::Single, 0, 10000000, 0, 375117},
      {"nyc", FilingStatus::MarriedSeparate, 0, 10000000, 0, 375117},
      {"nyc", FilingStatus::MarriedJoint, 0, 10000000, 0, 365131},
      {"nyc", FilingStatus::HeadOfHousehold, 0, 10000000, 0, 372620},
      {"anne_arundel_md", FilingStatus::Single, 0, 10000000, 0, 282000},
      {"anne_arundel_md", FilingStatus::MarriedJoint, 0, 10000000, 0, 276000},
      {"anne_arundel_md", FilingStatus::Single, 0, 50000000, 0, 1484000},
      {"frederick_md", FilingStatus::Single, 0, 2500000, 0, 56250},
      {"frederick_md", FilingStatus::Single, 0, 2500001, 0, 68750},
      {"frederick_md", FilingStatus::MarriedJoint, 0, 10000000, 0, 275000},
      {"frederick_md", FilingStatus::Single, 0, 10000000, 0, 296000},
      {"frederick_md", FilingStatus::Single, 0, 15000001, 0, 480000},
      {"yonkers", FilingStatus::Single, 99999999, 0, 100000, 16750},
      {"philadelphia", FilingStatus::Single, 10000000, 0, 0, 373500},
      {"baltimore", FilingStatus::Single, 10000000, 5000000, 0, 160000},
      {"whitley_in", FilingStatus::Single, 0, 10000000, 0, 168290},
      {"nyc", FilingStatus::Single, 0, -5000000, 0, 0},
      {"detroit", FilingStatus::Single, -5000000, 0, 0, 0},
      {"yonkers", FilingStatus::Single, 0, 0, -100, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const auto entry = local::find(c.key);
    // An unknown key ends the whole test here, since the entry is dereferenced next; the rows
    // after it are then not run.
    ASSERT_TRUE(entry);
    EXPECT_EQ(local::tax_with_state(*entry, c.status, c.wages, c.state_taxable, c.state_tax),
              c.want);
  }
}

// Comparing the number of distinct keys with the number of rows shows that no key is used twice,
// which a lookup by key relies on. Adding a place means changing both counts, and the first and
// last keys too if it goes at either end.
TEST(LocalTax, TheTable) {
  const auto table = local::table();
  ASSERT_EQ(table.size(), 123u);
  std::set<std::string_view> keys;
  for (const auto& entry : table) keys.insert(entry.key);
  EXPECT_EQ(keys.size(), 123u);
  EXPECT_EQ(table.front().key, "nyc");
  EXPECT_EQ(table.back().key, "whitley_in");
  // Names with inner capitals, a full stop or an apostrophe cannot be had by simply capitalising
  // the key, so a few of them are checked one by one.
  EXPECT_EQ(local::find("dekalb_in")->name, "DeKalb County, Indiana");
  EXPECT_EQ(local::find("st_joseph_in")->name, "St. Joseph County, Indiana");
  EXPECT_EQ(local::find("adams_in")->name, "Adams County, Indiana");
  EXPECT_EQ(local::find("prince_georges_md")->name, "Prince George's County, Maryland");
  EXPECT_EQ(local::find("yonkers")->base, local::LocalBase::StateTax);
  EXPECT_EQ(local::find("columbus")->state, "OH");
  // Keys must match exactly. Unlike the state codes in the estimate, an upper-case key is not
  // found.
  EXPECT_EQ(local::find("NYC"), std::nullopt);
  EXPECT_EQ(local::find(""), std::nullopt);
}

}  // namespace
}  // namespace fin_plan

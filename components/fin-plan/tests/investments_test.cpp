// The holding record's JSON form: what reads, with which message, and how it is written; the risk
// level's reader; and the checkup's targets, fees and flags.
#include "fin_plan/investments.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace fin_plan::investments {
namespace {

// A holding's text read and written again, or the reader's message.
std::string round_trip(std::string_view text) {
  // Each step that can fail returns its own message, so a case compares a single string whether
  // the text is refused by the parser or by the holding's reader.
  auto value = fin_core::json::parse(text);
  if (!value) return value.error();
  auto h = holding_from_json(*value);
  return h ? fin_core::json::write(to_json(*h)) : h.error();
}

TEST(Holding, ReadsAndWritesInKeyOrder) {
  // The array form goes by position and may stop after the class, the last required field. A
  // negative value reads here, since refusing it is left to checkup. 9223372036854775808 is one
  // past the largest signed 64-bit number, so it is not accepted as an integer. A share count
  // given as 1 comes back as 1.0 because it is held as a double.
  const std::pair<std::string_view, std::string_view> cases[] = {
      // Defaults for the two keys with defaults; the four optional ones are left out.
      {R"({"name":"Fund","valueCents":100,"class":"stock"})",
       R"({"name":"Fund","valueCents":100,"class":"stock","expenseBp":0,"singleStock":false})"},
      // Keys in any order, unknown keys ignored, null as absent.
      {R"({"priceDay":"2026-01-02","x":1,"ticker":null,"shares":2.5,"priceCents":4000,
           "singleStock":true,"expenseBp":12,"class":"bond","valueCents":-5,"name":" B "})",
       R"({"name":" B ","valueCents":-5,"class":"bond","expenseBp":12,"singleStock":true,)"
       R"("shares":2.5,"priceCents":4000,"priceDay":"2026-01-02"})"},
      // The array form, shorter than nine, and the class as a one-key map.
      {R"(["Cash",7,{"cash":null}])",
       R"({"name":"Cash","valueCents":7,"class":"cash","expenseBp":0,"singleStock":false})"},
      {R"(["T",1,"other",0,false,"VTI",1,2,"d"])",
       R"({"name":"T","valueCents":1,"class":"other","expenseBp":0,"singleStock":false,)"
       R"("ticker":"VTI","shares":1.0,"priceCents":2,"priceDay":"d"})"},
      // Refusals.
      {R"({"valueCents":1,"class":"stock"})", "missing field `name`"},
      {R"(["A",1])", "missing field `class`"},
      {R"(["A",1,"stock",0,false,null,null,null,null,null])",
       "invalid length 10, expected 9 elements"},
      {R"({"name":"A","valueCents":1,"class":"gold"})",
       "unknown variant `gold`, expected one of `stock`, `bond`, `cash`, `other`"},
      {R"({"name":"A","valueCents":1,"class":{"stock":null,"bond":null}})",
       "invalid type for field `class`: expected map with a single key"},
      {R"({"name":"A","valueCents":1,"class":3})",
       "invalid type for field `class`: expected string or map"},
      {R"({"name":"A","valueCents":1.5,"class":"stock"})",
       "invalid type for field `valueCents`: expected an integer"},
      {R"({"name":"A","valueCents":9223372036854775808,"class":"stock"})",
       "invalid type for field `valueCents`: expected an integer"},
      {R"({"name":"A","name":"B","valueCents":1,"class":"stock"})", "duplicate field `name`"},
      {R"("A")", "invalid type: expected struct Holding"},
  };
  for (const auto& [text, want] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(round_trip(text), want);
  }
}

// JSON has no way to write infinity. The count is set, so its key stays, unlike an absent one,
// which is left out; reading the text again would take the null as absent.
TEST(Holding, ShareCountThatIsNotFiniteIsWrittenAsNull) {
  Holding h{"A",
            1,
            Class::Stock,
            0,
            false,
            std::nullopt,
            std::numeric_limits<double>::infinity(),
            std::nullopt,
            std::nullopt};
  EXPECT_EQ(fin_core::json::write(to_json(h)),
            R"({"name":"A","valueCents":1,"class":"stock","expenseBp":0,"singleStock":false,)"
            R"("shares":null})");
}

TEST(Risk, NameOrOneKeyObject) {
  const std::pair<const char*, const char*> cases[] = {
      {R"("moderate")", "moderate"},
      {R"({"moderate":null})", "moderate"},
      {R"("aggressive")", "aggressive"},
      {R"({})", "invalid type: expected map with a single key"},
      {R"({"moderate":null,"aggressive":null})", "invalid type: expected map with a single key"},
      {R"(1)", "invalid type: expected string or map"},
      {R"("Moderate")",
       "unknown variant `Moderate`, expected one of `conservative`, `moderate`, `aggressive`"},
  };
  // Indexed by the enum's number, so the names must stand in the order in which Risk declares its
  // values.
  constexpr const char* kNames[] = {"conservative", "moderate", "aggressive"};
  for (const auto& [text, want] : cases) {
    SCOPED_TRACE(text);
    // The parse result is dereferenced unchecked, so each text in the table must be valid JSON,
    // even those the reader is meant to refuse.
    const auto risk = risk_from_json(*fin_core::json::parse(text));
    EXPECT_EQ(risk ? kNames[static_cast<int>(*risk)] : risk.error(), want);
  }
}

// Leaves out the ticker, shares, price and day. The fee is in hundredths of a percent, so 76 means
// 0.76%.
Holding holding(const char* name, std::int64_t value, Class c, std::int64_t fee = 0,
                bool single = false) {
  return {name, value, c, fee, single, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
}

// The cases in the table below pass only holdings and so rest on these defaults: a moderate risk
// at age 40 gives the targets 0.6 stock, 0.35 bond and 0.05 cash.
std::string checkup_outcome(const std::vector<Holding>& holdings, Risk risk = Risk::Moderate,
                            std::int32_t age = 40) {
  const auto got = checkup(holdings, risk, age);
  return got ? fin_core::json::write(to_json(*got)) : got.error();
}

// The text is compared whole, so the last digits of the doubles count: 0.35000000000000003 is what
// 1 − 0.6 − 0.05 gives, and reordering such a sum can break the match without changing its
// meaning.
TEST(Checkup, Cases) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  // In the first case the weighted fee is 0.7 × 3 + 0.2 × 76 + 0.06 × 75 = 21.8 hundredths of a
  // percent, or 21800 a year on 10000000. Acme is also above 10% but gets only the single-stock
  // reason, followed by its fee. In the savings case the 20-year cost fits growth of 5% a year
  // with and without the fee: 10000 × (1.05^20 − 1.0475^20) = 1235. A fee of 500 is accepted and
  // flagged, 501 is refused, and a negative value is reported ahead of a fee that is too high.
  const std::pair<std::vector<Holding>, const char*> cases[] = {
      // A broad fund above 10%, one company's stock above 5% with a fee of 0.76%, a bond fund
      // at exactly 0.75% (not flagged) and cash.
      {{holding("Total market", 7000000, Class::Stock, 3),
        holding("Acme", 2000000, Class::Stock, 76, true), holding("Bonds", 600000, Class::Bond, 75),
        holding("Cash", 400000, Class::Cash)},
       R"({"totalCents":10000000,"mix":[{"class":"stock","share":0.9,"target":0.6},{"class":"bond","share":0.06,"target":0.35000000000000003},{"class":"cash","share":0.04,"target":0.05},{"class":"other","share":0.0,"target":0.0}],"stockGap":0.30000000000000004,"weightedFee":0.00218,"yearlyFeeCents":21800,"feeCost20yCents":1080288,"flags":[{"name":"Total market","share":0.7,"reason":"Above 10% of the portfolio in one holding"},{"name":"Acme","share":0.2,"reason":"One company's stock above 5% of the portfolio"},{"name":"Acme","share":0.2,"reason":"Fee of 0.76% a year is high"}]})"},
      // One holding is never too concentrated; cash of 90% is never flagged either.
      {{holding("Only", 5000, Class::Stock, 0, true)},
       R"({"totalCents":5000,"mix":[{"class":"stock","share":1.0,"target":0.6},{"class":"bond","share":0.0,"target":0.35000000000000003},{"class":"cash","share":0.0,"target":0.05},{"class":"other","share":0.0,"target":0.0}],"stockGap":0.4,"weightedFee":0.0,"yearlyFeeCents":0,"feeCost20yCents":0,"flags":[]})"},
      {{holding("Savings", 9000, Class::Cash), holding("A", 500, Class::Other),
        holding("B", 500, Class::Other, 500)},
       R"({"totalCents":10000,"mix":[{"class":"stock","share":0.0,"target":0.6},{"class":"bond","share":0.0,"target":0.35000000000000003},{"class":"cash","share":0.9,"target":0.05},{"class":"other","share":0.1,"target":0.0}],"stockGap":-0.6,"weightedFee":0.0025,"yearlyFeeCents":25,"feeCost20yCents":1235,"flags":[{"name":"B","share":0.05,"reason":"Fee of 5.00% a year is high"}]})"},
      {{}, "Add at least one holding."},
      {{holding("A", -1, Class::Stock), holding("B", 1, Class::Stock, 501)},
       "Values and fees cannot be negative."},
      {{holding("A", 1, Class::Stock, -1)}, "Values and fees cannot be negative."},
      {{holding("A", 1, Class::Stock, 501)}, "A fee above 5% a year looks like a typo."},
      {{holding("A", 0, Class::Stock), holding("B", 0, Class::Bond)},
       "The holdings add up to nothing."},
      // Holdings from a plan file can add up past 64 bits.
      {{holding("A", kMax, Class::Stock), holding("B", 1, Class::Bond)},
       "That amount is too large."},
  };
  for (const auto& [holdings, want] : cases) {
    SCOPED_TRACE(want);
    EXPECT_EQ(checkup_outcome(holdings), want);
  }
}

// The stock target falls with age: moderate has 0.6 at 40 in the cases above, 0.5 at 69 and 0.4 at
// 72. Cash stays at 0.05 and bonds take the rest, for example 1 − 0.4 − 0.05 = 0.55.
TEST(Checkup, TargetsByRiskAndAge) {
  const struct {
    Risk risk;
    std::int32_t age;
    double stock, bond;
  } cases[] = {
      {Risk::Moderate, 72, 0.4, 0.55},     {Risk::Aggressive, 65, 0.7, 0.25},
      {Risk::Aggressive, 59, 0.8, 0.15},   {Risk::Conservative, 75, 0.2, 0.75},
      {Risk::Conservative, 60, 0.3, 0.65}, {Risk::Moderate, 69, 0.5, 0.45},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.age);
    // A single cash holding is enough, because the targets depend on risk and age and not on what
    // is held.
    const auto got =
        checkup(std::vector<Holding>{holding("Cash", 100, Class::Cash)}, c.risk, c.age);
    ASSERT_TRUE(got);
    // The mix lists all four classes, including those not held, in the order stock, bond, cash,
    // other. The size is asserted first because the checks below index it.
    ASSERT_EQ(got->mix.size(), 4u);
    // Compared with a small tolerance, since a target reached by subtraction may differ from the
    // written decimal in its last bits. The target for other is a plain 0 and is compared exactly.
    EXPECT_DOUBLE_EQ(got->mix[0].target, c.stock);
    EXPECT_DOUBLE_EQ(got->mix[1].target, c.bond);
    EXPECT_DOUBLE_EQ(got->mix[2].target, 0.05);
    EXPECT_EQ(got->mix[3].target, 0.0);
    // All cash: the stock gap is minus the target.
    EXPECT_DOUBLE_EQ(got->stock_gap, -c.stock);
  }
}

}  // namespace
}  // namespace fin_plan::investments

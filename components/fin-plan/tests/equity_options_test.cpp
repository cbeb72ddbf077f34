// Stock pay: the restricted-stock vest, the employee stock purchase, the option grant's JSON form,
// its check and vesting, and the AMT of an exercise.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "fin_core/json.hpp"
#include "fin_plan/equity.hpp"
#include "fin_plan/options.hpp"

namespace fin_plan {
namespace {

using fin_core::day::format_day;
using fin_core::day::parse_day;
using tax::federal::FilingStatus;

// Gives a result as JSON text or its error message, so one string column in the tables covers
// success and refusal. It works for each result type that has an equity::to_json overload. The
// text is compared whole, which makes key order part of what is tested.
template <class T>
std::string outcome(const tl::expected<T, std::string>& got) {
  return got ? fin_core::json::write(equity::to_json(*got)) : got.error();
}

TEST(RsuVest, Cases) {
  // Every ordered comparison with NaN is false, so a check that only asks whether the sum is too
  // low or too high would let it through.
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  // The value is shares times price, and the two rates are added before withholding: 500000 * 0.32
  // = 160000, or 32 shares at 5000. Shares sold round up, and the excess comes back as cash. A
  // total rate of exactly 100% is refused while 99.99% passes. The price is checked before the
  // rates, as the row with price 0 and rates adding up to 1 shows.
  const struct {
    std::uint64_t shares;
    std::int64_t price;
    double federal, other;
    const char* want;
  } cases[] = {
      {100, 5000, 0.22, 0.10,
       R"({"valueCents":500000,"withheldCents":160000,"sharesSold":32,"sharesKept":68,"cashBackCents":0})"},
      // Withholding of 3.2 shares: one more share sold, the difference back as cash.
      {10, 5000, 0.22, 0.10,
       R"({"valueCents":50000,"withheldCents":16000,"sharesSold":4,"sharesKept":6,"cashBackCents":4000})"},
      {0, 5000, 0.22, 0.10,
       R"({"valueCents":0,"withheldCents":0,"sharesSold":0,"sharesKept":0,"cashBackCents":0})"},
      {100, 5000, 0.0, 0.0,
       R"({"valueCents":500000,"withheldCents":0,"sharesSold":0,"sharesKept":100,"cashBackCents":0})"},
      {100, 5000, 0.6, 0.4, "Tax rates must add up to between 0% and 100%."},
      {100, 5000, 0.6, 0.3999,
       R"({"valueCents":500000,"withheldCents":499950,"sharesSold":100,"sharesKept":0,"cashBackCents":50})"},
      {100, 5000, -0.1, 0.05, "Tax rates must add up to between 0% and 100%."},
      {100, 5000, kNaN, 0.1, "Tax rates must add up to between 0% and 100%."},
      {100, 0, 0.6, 0.4, "The share price must be more than zero."},
      {100, -1, 0.2, 0.1, "The share price must be more than zero."},
      // The value is formed in 128 bits: the largest that fits answers, one cent more is refused.
      {9223372036854775807u, 1, 0.0, 0.0,
       R"({"valueCents":9223372036854775807,"withheldCents":0,"sharesSold":0,"sharesKept":9223372036854775807,"cashBackCents":0})"},
      {9223372036854775807u, 2, 0.0, 0.0, "That amount is too large."},
      {std::numeric_limits<std::uint64_t>::max(), std::numeric_limits<std::int64_t>::max(), 0.2,
       0.1, "That amount is too large."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want);
    // Even the largest unsigned 64-bit count times the largest signed 64-bit price stays below
    // 2^127, so the product itself can't wrap before it is refused.
    EXPECT_EQ(outcome(equity::rsu_vest(c.shares, c.price, c.federal, c.other)), c.want);
  }
}

TEST(EsppPurchase, Cases) {
  // This value has no exact double: it rounds to 2^63, which no longer fits the type. The last row
  // therefore needs an undiscounted price to come back to the cent.
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  // With look-back the base is the lower of the two prices, otherwise the purchase-day price. For
  // the first row, 10000 less 15% is 8500, 1000000 buys 117 whole shares and leaves 5500, and the
  // gain is 117 * (12000 - 8500) = 409500. Contributions below one share's price are all left
  // over. The discount is checked before the prices, so a negative discount beside a zero price
  // gives the discount message, which covers both ends of its range.
  const struct {
    std::int64_t contributions, offering, purchase;
    bool lookback;
    double discount;
    const char* want;
  } cases[] = {
      // Look-back with the price risen: 85% of the offering price; the gain at the purchase price.
      {1000000, 10000, 12000, true, 0.15,
       R"({"purchasePriceCents":8500,"shares":117,"leftoverCents":5500,"discountGainCents":409500})"},
      {1000000, 10000, 12000, false, 0.15,
       R"({"purchasePriceCents":10200,"shares":98,"leftoverCents":400,"discountGainCents":176400})"},
      // Look-back with the price fallen: the purchase-day price is the base.
      {1000000, 12000, 10000, true, 0.15,
       R"({"purchasePriceCents":8500,"shares":117,"leftoverCents":5500,"discountGainCents":175500})"},
      {5000, 10000, 12000, true, 0.15,
       R"({"purchasePriceCents":8500,"shares":0,"leftoverCents":5000,"discountGainCents":0})"},
      {100000, 999, 999, false, 0.15,  // 849.15 rounds to 849
       R"({"purchasePriceCents":849,"shares":117,"leftoverCents":667,"discountGainCents":17550})"},
      {1000000, 10000, 12000, true, 0.16, "The ESPP discount can be at most 15%."},
      {1000000, 0, 12000, true, -0.01, "The ESPP discount can be at most 15%."},
      {1000000, 0, 12000, true, 0.0, "Share prices must be more than zero."},
      {1000000, 10000, -5, true, 0.1, "Share prices must be more than zero."},
      {-1, 10000, 12000, true, 0.1, "Contributions can't be negative."},
      // The shares' market value is formed in 128 bits.
      {kMax, 1, kMax, true, 0.0, "That amount is too large."},
      {kMax, kMax, kMax, false, 0.0,
       R"({"purchasePriceCents":9223372036854775807,"shares":1,"leftoverCents":0,"discountGainCents":0})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(outcome(equity::espp_purchase(c.contributions, c.offering, c.purchase, c.lookback,
                                            c.discount)),
              c.want);
  }
}

// A grant record read, then written back with its price after the grant's keys.
std::string grant_round_trip(const char* text) {
  const auto record = fin_core::json::parse(text);
  // Failures to parse and failures to read the grant both return their text, so the table doesn't
  // depend on which step refuses the input.
  if (!record) return record.error();
  const auto grant = options::grant_from_json(*record);
  if (!grant) return grant.error();
  // The object must keep insertion order, because the result is compared as text.
  fin_core::json::OrderedJson out = fin_core::json::OrderedJson::object();
  options::write_grant(*grant, out);
  // The price isn't part of the grant, so it is copied from the record; adding it after
  // write_grant puts it last.
  if (record->contains("priceCents")) out["priceCents"] = (*record)["priceCents"];
  return fin_core::json::write(out);
}

TEST(OptionGrant, ReadsFromItsRecordAndWritesFlat) {
  // Absent cliffMonths, vestMonths and exercised become 12, 48 and 0. Reading checks types and
  // ranges of the fields only: negative shares and the date "x" pass here and are left to
  // validate. Input keys may come in any order, but output order is fixed. A kind may also be
  // written as an object with a null value. 4294967296 is 2^32, one past the largest 32-bit count.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"name":"A","kind":"iso","shares":1000,"strikeCents":500,"grantDate":"2025-01-31","priceCents":7000})",
       R"({"name":"A","kind":"iso","shares":1000,"strikeCents":500,"grantDate":"2025-01-31","cliffMonths":12,"vestMonths":48,"exercised":0,"priceCents":7000})"},
      {R"({"exercised":5,"vestMonths":0,"cliffMonths":0,"grantDate":"x","strikeCents":-1,"shares":-2,"kind":{"nso":null},"name":""})",
       R"({"name":"","kind":"nso","shares":-2,"strikeCents":-1,"grantDate":"x","cliffMonths":0,"vestMonths":0,"exercised":5})"},
      {R"({"shares":1,"strikeCents":1,"grantDate":"2025-01-01"})", "missing field `name`"},
      {R"({"name":"A","kind":"iso","shares":1,"strikeCents":1})", "missing field `grantDate`"},
      {R"({"name":"A","kind":"ISO","shares":1,"strikeCents":1,"grantDate":"2025-01-01"})",
       "unknown variant `ISO`, expected one of `iso`, `nso`"},
      {R"({"name":"A","kind":"iso","shares":1,"strikeCents":1,"grantDate":"2025-01-01","vestMonths":-1})",
       "invalid value for field `vestMonths`: -1, expected a 32-bit unsigned whole number"},
      {R"({"name":"A","kind":"iso","shares":1,"strikeCents":1,"grantDate":"2025-01-01","cliffMonths":4294967296})",
       "invalid value for field `cliffMonths`: 4294967296, expected a 32-bit unsigned whole "
       "number"},
      {R"({"name":"A","kind":"iso","shares":1.5,"strikeCents":1,"grantDate":"2025-01-01"})",
       "invalid type for field `shares`: expected an integer"},
      {R"({"name":"A","name":"B","kind":"iso","shares":1,"strikeCents":1,"grantDate":"2025-01-01"})",
       "duplicate field `name`"},
      {R"(["A","iso",1,1,"2025-01-01"])", "invalid type: sequence, expected struct OptionGrant"},
  };
  for (const auto& [text, want] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(grant_round_trip(text), want);
  }
}

// Takes the vesting length before the cliff, while the struct lists the cliff first. Both are
// 32-bit counts, so a swap would compile without complaint.
options::OptionGrant grant(std::int64_t shares, std::uint32_t vest, std::uint32_t cliff,
                           const char* day = "2025-01-31") {
  return {"Acme 2025 ISO", options::OptionKind::Iso, shares, 500, day, cliff, vest, 0};
}

TEST(OptionGrant, CheckGivesTheFirstFailingMessage) {
  // Each call starts from a fresh valid grant, so a change never carries over to the next check.
  // Success gives the parsed grant date, which shows that validate returns the day and not just a
  // yes.
  const auto with = [](auto change) {
    options::OptionGrant g = grant(1000, 48, 12);
    change(g);
    const auto got = g.validate();
    return got ? format_day(*got) : got.error();
  };
  using G = options::OptionGrant;
  EXPECT_EQ(with([](G&) {}), "2025-01-31");
  // Spaces around the date are trimmed before it is parsed.
  EXPECT_EQ(with([](G& g) { g.grant_date = " 2025-01-31 "; }), "2025-01-31");
  // Two faults at once pin the order: the name is reported before the shares, and below, the
  // shares before the strike price.
  EXPECT_EQ(with([](G& g) {
              g.name = "  ";
              g.shares = 0;
            }),
            "Give the grant a name, such as \"Acme 2025 ISO\".");
  EXPECT_EQ(with([](G& g) {
              g.shares = 0;
              g.strike_cents = -1;
            }),
            "Enter how many shares the grant has.");
  EXPECT_EQ(with([](G& g) { g.shares = 100'000'001; }), "Enter how many shares the grant has.");
  // The share limit is inclusive, and a grant may be exercised in full.
  EXPECT_EQ(with([](G& g) {
              g.shares = 100'000'000;
              g.exercised = 100'000'000;
            }),
            "2025-01-31");
  EXPECT_EQ(with([](G& g) { g.strike_cents = 100'000'001; }),
            "Enter the strike (exercise) price per share.");
  const char* vesting = "Vesting must run 1 to 120 months, with the cliff no longer than that.";
  EXPECT_EQ(with([](G& g) {
              g.vest_months = 0;
              g.cliff_months = 0;
            }),
            vesting);
  EXPECT_EQ(with([](G& g) { g.vest_months = 121; }), vesting);
  EXPECT_EQ(with([](G& g) { g.cliff_months = 49; }), vesting);
  // A cliff equal to the vesting length is allowed; 49 against 48 months is not.
  EXPECT_EQ(with([](G& g) { g.cliff_months = 48; }), "2025-01-31");
  EXPECT_EQ(with([](G& g) { g.exercised = 1001; }),
            "Exercised shares can't be more than the grant.");
  EXPECT_EQ(with([](G& g) { g.exercised = -1; }), "Exercised shares can't be more than the grant.");
  // The form is right but the day doesn't exist, so the date must be checked against the calendar
  // and not just by pattern.
  EXPECT_EQ(with([](G& g) { g.grant_date = "2025-02-30"; }), "Enter the grant date as YYYY-MM-DD.");
}

TEST(OptionGrant, VestingSchedule) {
  // 1,000 shares over 48 months with a 12-month cliff, granted on a 31st.
  const auto events = options::vests(grant(1000, 48, 12));
  ASSERT_TRUE(events);
  // One event at the cliff, month 12, then one for each month through 48: 1 + 36.
  ASSERT_EQ(events->size(), 37u);
  EXPECT_EQ((*events)[0], (options::VestEvent{*parse_day("2026-01-31"), 250}));
  EXPECT_EQ(format_day((*events)[1].day), "2026-02-28");  // the month's last day
  // Each date is counted from the grant day, not from the event before it; otherwise the short
  // February would pull every later date back to the 28th.
  EXPECT_EQ(format_day((*events)[2].day), "2026-03-31");
  EXPECT_EQ(format_day(events->back().day), "2029-01-31");
  std::int64_t total = 0;
  for (std::size_t i = 1; i < events->size(); ++i) {
    // Shares come from the running total rounded down: 1000 * 13 / 48 = 270, less 250 is 20. Since
    // 1000 / 48 is about 20.8, a month gives 20 or 21, and rounding the total instead of each
    // month makes the sum exactly 1000.
    EXPECT_TRUE((*events)[i].shares == 20 || (*events)[i].shares == 21) << i;
    total += (*events)[i].shares;
  }
  EXPECT_EQ(total + 250, 1000);

  // Years before 2027 are left out, not added to the first one: 479 shares vest in 2026. By
  // December 2027, month 35, the total is 729, so that year has 250. January 2029 brings the last
  // 21.
  const auto years = options::by_year(grant(1000, 48, 12), 2027);
  ASSERT_TRUE(years);
  EXPECT_EQ(*years, (std::vector<options::YearTotal>{{2027, 250}, {2028, 250}, {2029, 21}}));
  // The vesting day itself counts: the month-13 shares are missing on the 27th and present on the
  // 28th.
  EXPECT_EQ(options::vested_by(grant(1000, 48, 12), *parse_day("2026-02-27")), 250);
  EXPECT_EQ(options::vested_by(grant(1000, 48, 12), *parse_day("2026-02-28")), 270);

  // A cliff as long as the vesting vests everything at once; no cliff starts at month 1.
  const auto at_once = options::vests(grant(7, 12, 12));
  ASSERT_TRUE(at_once);
  EXPECT_EQ(*at_once, (std::vector<options::VestEvent>{{*parse_day("2026-01-31"), 7}}));
  const auto monthly = options::vests(grant(3, 4, 0, "2025-01-15"));
  ASSERT_TRUE(monthly);
  // Three shares over four months: month 1 gives 3 * 1 / 4, rounded down to 0, so February has no
  // event at all. Months 2, 3 and 4 bring the total to 1, 2 and 3.
  EXPECT_EQ(*monthly, (std::vector<options::VestEvent>{{*parse_day("2025-03-15"), 1},
                                                       {*parse_day("2025-04-15"), 1},
                                                       {*parse_day("2025-05-15"), 1}}));
  // The grant is validated before anything is scheduled, so its message comes through unchanged.
  EXPECT_EQ(options::vests(grant(0, 4, 0)).error(), "Enter how many shares the grant has.");
}

TEST(OptionAmt, ExerciseAndTheAmtFreeSpread) {
  // Single, $100,000 of wages: regular tax $13,170; the AMT at 26% on $9,900 plus the spread
  // passes it once the spread is above $40,753.86.
  EXPECT_EQ(options::amt_cents(FilingStatus::Single, 10'000'000, 0), 0);
  // 26% of 990000 + 4075386 is 1317000.36 cents against a regular tax of 1317000; the 0.36 rounds
  // to 0.
  EXPECT_EQ(options::amt_cents(FilingStatus::Single, 10'000'000, 4'075'386), 0);
  // Two cents more of spread gives 1317000.88, and the difference rounds up to one cent.
  EXPECT_EQ(options::amt_cents(FilingStatus::Single, 10'000'000, 4'075'388), 1);
  // A spread below zero, with the strike above the market price, never makes the AMT negative.
  EXPECT_EQ(options::amt_cents(FilingStatus::Single, 10'000'000, -5'000'000), 0);
  // The answer is a round figure below the exact limit: $40,700 against about $40,753, so
  // exercising up to it stays free of AMT.
  EXPECT_EQ(options::amt_free_spread_cents(FilingStatus::Single, 10'000'000), 4'070'000);
  // Wages high enough that no spread up to $10,000,000 owes AMT.
  EXPECT_EQ(options::amt_free_spread_cents(FilingStatus::Single, 5'000'000'000), 1'000'000'000);
  // Wages past anything the tax pages take are held to their largest amount, not overflowed.
  EXPECT_EQ(
      options::amt_cents(FilingStatus::MarriedJoint, std::numeric_limits<std::int64_t>::max(),
                         std::numeric_limits<std::int64_t>::max()),
      options::amt_cents(FilingStatus::MarriedJoint, 100'000'000'000'000, 100'000'000'000'000));
}

}  // namespace
}  // namespace fin_plan

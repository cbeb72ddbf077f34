// Stock-option grants on a real store with the clock at 2026-03-15: the stored list and its
// limits, the summary with its year rows and AMT hint, and the streams written into the plan.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "books_fixture.hpp"
#include "fin_app/goals/stock_options.hpp"
#include "fin_app/household/household_app.hpp"

namespace fin_app::testing {
namespace {

namespace so = fin_app::stock_options;
namespace opt = fin_plan::options;
using books_test::error_of;

// 4,800 shares vesting over 48 months after a 12-month cliff, granted two years before today.
so::StoredGrant grant(std::string name, opt::OptionKind kind = opt::OptionKind::Iso,
                      std::int64_t price = 1100) {
  so::StoredGrant g;
  g.grant.name = std::move(name);
  g.grant.kind = kind;
  // Over 48 months this makes 100 shares a month, which keeps the expected counts round.
  g.grant.shares = 4800;
  // Against the default price of 1100 the spread is 1,000 cents a share.
  g.grant.strike_cents = 100;
  g.grant.grant_date = "2024-03-15";
  g.price_cents = price;
  return g;
}

// Of the four streams only Pay counts as wages today. The one labelled "Stock options: old 2025"
// carries the prefix that marks streams written from grants, so writing into the plan has to
// replace it.
constexpr std::string_view kHousehold =
    R"({"people":[{"id":"ann","name":"Ann","birthDate":"1980-01-02","retireAge":65,"ssAnnualCents":0}],)"
    R"("streams":[{"label":"Pay","person":0,"annualCents":15000000},)"
    R"({"label":"Stock options: old 2025","person":0,"annualCents":99999},)"
    R"({"label":"Bonus","person":0,"annualCents":500000,"endYear":2025},)"
    R"({"label":"Pension","person":0,"annualCents":700000,"kind":"pension"}],)"
    R"("filing":"married_joint","state":"TX","spendingCents":1,"cashCents":2,"taxableCents":3,)"
    R"("traditionalCents":4,"rothCents":5})";

class StockOptionsTest : public AppTest {
 protected:
  // The base SetUp has to run first, as app is used right after it.
  void SetUp() override {
    AppTest::SetUp();
    app->set_id_maker([this] { return "id" + std::to_string(++ids_); });
    set(household::kSetting, kHousehold);
  }
  // One text for each option stream, as label=cents:kind, with "-" where no kind is set. Streams
  // without the prefix are skipped.
  std::vector<std::string> option_streams() {
    std::vector<std::string> out;
    const auto h = household::stored(*app);
    for (const auto& s : h->streams)
      if (s.label.starts_with(so::kStreamPrefix))
        out.push_back(s.label + "=" + std::to_string(s.annualCents) + ":" + s.kind.value_or("-"));
    return out;
  }
  int ids_ = 0;
};

TEST(StockOptionSpread, SaturatesInsteadOfOverflowing) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  // The product is 10^16, well inside 64 bits, so it must come out exact.
  EXPECT_EQ(so::spread_of(100'000'000, 100'000'000), 10'000'000'000'000'000);
  // Half the maximum times 3 is about one and a half times the maximum, so the result is held at
  // the maximum instead of wrapping to a negative number.
  EXPECT_EQ(so::spread_of(kMax / 2, 3), kMax);
  EXPECT_EQ(so::spread_of(7, 0), 0);
}

TEST_F(StockOptionsTest, NothingStored) {
  EXPECT_TRUE(so::option_grants(*app)->empty());
  auto summary = so::options_summary(*app);
  ASSERT_TRUE(summary) << summary.error().text();
  // Without grants there is no AMT hint at all, rather than one full of zeros.
  EXPECT_EQ(fin_core::json::write(so::to_json(*summary)), R"({"grants":[],"amt":null})");
}

TEST_F(StockOptionsTest, SummaryOfAGrantAtToday) {
  // No index means a new grant is appended; an index replaces the grant at that place. Either way
  // the new summary comes back.
  auto summary = so::save_option_grant(*app, std::nullopt, grant("Acme"));
  ASSERT_TRUE(summary) << summary.error().text();
  // Today is a vesting day: its shares are vested, and the next vesting is a month on.
  EXPECT_EQ(fin_core::json::write(so::to_json(summary->grants.at(0))),
            R"({"index":0,"name":"Acme","kind":"iso","vested":2400,"unvested":2400,)"
            R"("exercisable":2400,"exercisableSpreadCents":2400000,"nextVest":"2026-04-15",)"
            R"("nextVestShares":100,"years":[{"year":2026,"shares":900,"spreadCents":900000},)"
            R"({"year":2027,"shares":1200,"spreadCents":1200000},)"
            R"({"year":2028,"shares":300,"spreadCents":300000}]})");
  // Wages leave out option streams, other kinds and years that are over.
  ASSERT_TRUE(summary->amt);
  const auto filing = fin_plan::tax::federal::FilingStatus::MarriedJoint;
  // Pay alone: Bonus ended in 2025, Pension has another kind, and the third is an option stream.
  EXPECT_EQ(summary->amt->wages_cents, 15000000);
  EXPECT_EQ(summary->amt->filing, "married_joint");
  EXPECT_EQ(summary->amt->iso_spread_cents, 2400000);
  // The expected tax figures come from the planner's own functions, so this checks which inputs
  // are passed on and not the tax rules.
  EXPECT_EQ(summary->amt->free_spread_cents, opt::amt_free_spread_cents(filing, 15000000));
  EXPECT_EQ(summary->amt->amt_if_all_cents, opt::amt_cents(filing, 15000000, 2400000));

  // More exercised than vested: nothing exercisable, never below 0. A grant over before today.
  so::StoredGrant done = grant("Old", opt::OptionKind::Iso, 50);
  done.grant.grant_date = "2015-01-01";
  done.grant.exercised = 4800;
  // Index 0 overwrites Acme, so the checks below see only the old grant.
  summary = so::save_option_grant(*app, 0, done);
  ASSERT_TRUE(summary) << summary.error().text();
  const so::GrantSummary& g = summary->grants.at(0);
  // All 4,800 shares vested by 2019 and all are exercised: 4,800 - 4,800 = 0.
  EXPECT_EQ(g.exercisable, 0);
  EXPECT_EQ(g.next_vest, std::nullopt);
  EXPECT_EQ(g.next_vest_shares, 0);
  EXPECT_TRUE(g.years.empty());
  // The hint is still there because the grant is an incentive one; only its spread is 0.
  EXPECT_EQ(summary->amt->iso_spread_cents, 0);
}

TEST_F(StockOptionsTest, OnlyIncentiveGrantsReadTheHousehold) {
  set(household::kSetting, "not json");
  // The household text cannot be read, yet this save succeeds, because the AMT hint is the part
  // that needs it and an Nso grant gets none.
  auto summary = so::save_option_grant(*app, std::nullopt, grant("N", opt::OptionKind::Nso));
  ASSERT_TRUE(summary) << summary.error().text();
  EXPECT_FALSE(summary->amt);
  // A save answers with the summary, and for an Iso grant that needs the household, so the whole
  // save fails.
  EXPECT_NE(error_of(so::save_option_grant(*app, std::nullopt, grant("I"))), "ok");
  EXPECT_EQ(so::option_grants(*app)->size(), 1u);  // the refused save stored nothing
}

TEST_F(StockOptionsTest, LimitsAndRefusals) {
  so::StoredGrant bad = grant("");
  EXPECT_EQ(error_of(so::save_option_grant(*app, std::nullopt, bad)),
            "Give the grant a name, such as \"Acme 2025 ISO\".");
  // One below and one above the accepted range. A price of 0 is allowed, as the grant "Zero" in
  // the plan test shows.
  for (const std::int64_t price : {std::int64_t{-1}, std::int64_t{100'000'001}})
    EXPECT_EQ(error_of(so::save_option_grant(*app, std::nullopt,
                                             grant("A", opt::OptionKind::Nso, price))),
              "Enter what a share is worth now.");
  // Fills places 0 to 29, up to the limit.
  for (int i = 0; i < 30; ++i)
    ASSERT_EQ(error_of(so::save_option_grant(*app, std::nullopt,
                                             grant("G" + std::to_string(i), opt::OptionKind::Nso))),
              "ok");
  const std::string kept = setting(so::kSetting);
  EXPECT_EQ(error_of(so::save_option_grant(*app, std::nullopt, grant("X", opt::OptionKind::Nso))),
            "You can keep up to 30 grants.");
  // Index 30 is one past the last grant. It is refused as gone, not treated as an append.
  EXPECT_EQ(error_of(so::save_option_grant(*app, 30, grant("X", opt::OptionKind::Nso))),
            "That grant is gone.");
  EXPECT_EQ(error_of(so::delete_option_grant(*app, 30)), "That grant is gone.");
  EXPECT_EQ(setting(so::kSetting), kept);
  // Replacing still works when the list is full, since the count does not grow.
  EXPECT_EQ(error_of(so::save_option_grant(*app, 29, grant("X", opt::OptionKind::Nso))), "ok");

  // Later grants move up one place and the summary numbers them anew, so an index obtained before
  // a delete may point to another grant afterwards.
  auto after = so::delete_option_grant(*app, 0);
  ASSERT_TRUE(after);
  EXPECT_EQ(after->grants.size(), 29u);
  EXPECT_EQ(after->grants[0].name, "G1");
  EXPECT_EQ(after->grants[0].index, 0u);
  EXPECT_EQ(after->grants.back().name, "X");
}

TEST_F(StockOptionsTest, StoredTextThatDoesNotRead) {
  set(so::kSetting, R"([{"name":"A"}])");
  EXPECT_EQ(error_of(so::option_grants(*app)),
            "option grants are unreadable: missing field `kind`");
  set(so::kSetting, "");
  EXPECT_TRUE(so::option_grants(*app)->empty());
  // Defaults of the vesting: 48 months after a 12-month cliff.
  set(so::kSetting,
      R"([{"name":"A","kind":"nso","shares":48,"strikeCents":0,"grantDate":"2025-03-15","priceCents":1}])");
  const auto g = so::option_grants(*app)->at(0);
  EXPECT_EQ(g.grant.cliff_months, 12u);
  EXPECT_EQ(g.grant.vest_months, 48u);
  // The grant is exactly 12 months old, so the cliff is reached today and releases 12 months at 48
  // / 48 = 1 share each.
  EXPECT_EQ(so::options_summary(*app)->grants.at(0).vested, 12);
}

TEST_F(StockOptionsTest, WritingIntoThePlanReplacesEarlierStreams) {
  ASSERT_TRUE(so::save_option_grant(*app, std::nullopt, grant("Acme")));
  ASSERT_TRUE(so::save_option_grant(*app, std::nullopt, grant("Beta", opt::OptionKind::Nso)));
  // A price of 0 is under the strike of 100, so this grant has no spread and must add no streams.
  ASSERT_TRUE(so::save_option_grant(*app, std::nullopt, grant("Zero", opt::OptionKind::Nso, 0)));
  // Streams come in grant order, then by year. Those of an Iso grant get the kind other; those of
  // an Nso grant get no kind, like the Pay stream.
  const std::vector<std::string> want = {
      "Stock options: Acme 2026=900000:other", "Stock options: Acme 2027=1200000:other",
      "Stock options: Acme 2028=300000:other", "Stock options: Beta 2026=900000:-",
      "Stock options: Beta 2027=1200000:-",    "Stock options: Beta 2028=300000:-",
  };
  // The second run must give the same result as the first: earlier option streams are removed
  // before the new ones are added.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    auto written = so::add_options_to_plan(*app);
    ASSERT_TRUE(written) << written.error().text();
    EXPECT_EQ(*written, 6u);
    EXPECT_EQ(option_streams(), want);
    // Three streams of the household's own plus the 6 written; the old 2025 one is gone.
    EXPECT_EQ(household::stored(*app)->streams.size(), 9u);
  }
  // Past 20 income streams the household refuses, and stays as it was.
  for (int i = 0; i < 4; ++i)
    ASSERT_TRUE(so::save_option_grant(*app, std::nullopt, grant("More" + std::to_string(i))));
  const std::string before = setting(household::kSetting);
  // The four added grants bring 3 years each: 3 + 6 + 12 = 21, one more than the limit.
  EXPECT_EQ(error_of(so::add_options_to_plan(*app)),
            "That is more income sources than Marlow can plan with (20).");
  // The streams of the last good run are still there, so nothing was removed ahead of the refusal.
  EXPECT_EQ(setting(household::kSetting), before);
}

}  // namespace
}  // namespace fin_app::testing

// fin_plan/quickplan.hpp: the plan result behind the plan pages, in one record: the chance of
// success, the spread of outcomes, a point per year, milestones, alerts, the legacy estimate and
// the self-employed saving limits; the one-person quick plan built from a short form; and the
// front ends of the historical tests and the explorers, which take the default assumptions, the
// fixed seed 20260101 and the bounds on runs, targets, shares and ages. Pure and synchronous.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <tl/expected.hpp>

#include "fin_core/json.hpp"
#include "fin_plan/alerts.hpp"
#include "fin_plan/backtest.hpp"
#include "fin_plan/compute.hpp"
#include "fin_plan/estate.hpp"
#include "fin_plan/milestones.hpp"
#include "fin_plan/montecarlo.hpp"
#include "fin_plan/params.hpp"
#include "fin_plan/projection.hpp"
#include "fin_plan/roth.hpp"
#include "fin_plan/safespend.hpp"
#include "fin_plan/ss.hpp"
#include "fin_plan/tax/federal.hpp"

namespace fin_plan::quickplan {

inline constexpr std::uint64_t kSeed = 20260101;

struct QuickPlanRequest {
  std::int32_t current_year = 0;
  std::int32_t age = 0;
  std::int32_t retire_age = 0;
  tax::federal::FilingStatus filing = tax::federal::FilingStatus::Single;
  std::string state;  // any letter case
  std::int64_t salary_cents = 0;
  std::int64_t contribution_cents = 0;
  std::int64_t spending_cents = 0;
  std::int64_t cash_cents = 0;
  std::int64_t taxable_cents = 0;
  std::int64_t traditional_cents = 0;
  std::int64_t roth_cents = 0;
  std::int64_t ss_annual_cents = 0;
  params::Picks picks;
  std::uint64_t runs = 500;
  bool operator==(const QuickPlanRequest&) const = default;
};

// An object with "currentYear", "age", "retireAge", "filing", "state", "salaryCents",
// "contributionCents", "spendingCents", "cashCents", "taxableCents", "traditionalCents",
// "rothCents", "ssAnnualCents" (all required), "picks" and "runs"; or an array of 13 to 15 of
// them in that order.
[[nodiscard]] tl::expected<QuickPlanRequest, std::string> request_from_json(
    const fin_core::json::Json& value);

struct YearPoint {
  std::int32_t year = 0;
  std::int32_t age = 0;
  std::int64_t balance_cents = 0;
  std::int64_t spending_cents = 0;
  std::int64_t taxes_cents = 0;
  std::int64_t p10_cents = 0;
  std::int64_t p50_cents = 0;
  std::int64_t p90_cents = 0;
  std::int64_t agi_cents = 0;
  std::int64_t income_tax_cents = 0;
  double marginal_rate = 0;
  std::int64_t earned_cents = 0;
  std::int64_t social_security_cents = 0;
  std::int64_t withdrawals_cents = 0;
  std::int64_t rmd_cents = 0;
  std::int64_t medicare_cents = 0;
  bool operator==(const YearPoint&) const = default;
};

struct HistogramBin {
  std::int64_t from_cents = 0;
  std::int64_t to_cents = 0;
  std::uint64_t count = 0;
  bool operator==(const HistogramBin&) const = default;
};

struct SelfEmployedLimit {
  std::string label;
  std::int64_t net_earnings_cents = 0;
  std::int64_t solo401k_cents = 0;
  std::int64_t sep_ira_cents = 0;
  std::int64_t saving_cents = 0;
  bool operator==(const SelfEmployedLimit&) const = default;
};

struct QuickPlanResult {
  double success_rate = 0;
  std::optional<std::int32_t> depleted_year;  // of the average-return projection
  std::int64_t p10_cents = 0;
  std::int64_t p50_cents = 0;
  std::int64_t p90_cents = 0;
  std::vector<YearPoint> years;
  std::vector<HistogramBin> histogram;
  std::uint64_t runs = 0;
  std::uint64_t seed = kSeed;
  double real_return = 0;
  double volatility = 0;
  std::int32_t horizon_age = 0;
  std::int32_t ss_claim_age = 0;
  std::vector<milestones::Milestone> milestones;
  estate::LegacyView legacy;
  std::vector<alerts::Alert> alerts;
  std::vector<SelfEmployedLimit> self_employed_limits;
  bool operator==(const QuickPlanResult&) const = default;
};

fin_core::json::OrderedJson to_json(const YearPoint& p);
fin_core::json::OrderedJson to_json(const HistogramBin& b);
fin_core::json::OrderedJson to_json(const SelfEmployedLimit& l);
// {"successRate","depletedYear","p10Cents","p50Cents","p90Cents","years","histogram","runs",
// "seed","realReturn","volatility","horizonAge","ssClaimAge","milestones","legacy","alerts",
// "selfEmployedLimits"}.
fin_core::json::OrderedJson to_json(const QuickPlanResult& r);

// One point per row; the i-th takes the i-th band, or the row's balance where no band is.
std::vector<YearPoint> year_points(std::span<const projection::YearRow> rows,
                                   std::span<const montecarlo::Band> bands);

// The solo 401(k) and SEP-IRA room of every self-employment income paid in the start year,
// under the 2026 limits.
std::vector<SelfEmployedLimit> self_employed_limits(const projection::PlanInput& input,
                                                    const tax::federal::FederalTaxYear& year);

// The full plan run: default assumptions with `picks`, runs clamped to 10..5,000, seed 20260101.
[[nodiscard]] tl::expected<QuickPlanResult, std::string> run_plan(
    const projection::PlanInput& input, const params::Picks& picks, std::uint64_t runs,
    compute::Pool& pool = compute::Pool::shared());

// The one-person plan of the short form: "Retirement age must be at or after your current age."
// when the retirement age is below the age, "bad age" when the birth year (the current year less
// the age) has no 15 June.
[[nodiscard]] tl::expected<projection::PlanInput, std::string> plan_of(const QuickPlanRequest& req);
[[nodiscard]] tl::expected<QuickPlanResult, std::string> run(
    const QuickPlanRequest& req, compute::Pool& pool = compute::Pool::shared());

// ---- Front ends ----

// The backtest with its three worst windows.
[[nodiscard]] tl::expected<backtest::BacktestResult, std::string> backtest(
    const projection::PlanInput& input, const params::Picks& picks, double stock_share);
// The first eight shares' backtests side by side; the first failure ends it.
[[nodiscard]] tl::expected<std::vector<backtest::MixRow>, std::string> compare_mixes(
    const projection::PlanInput& input, const params::Picks& picks, std::span<const double> shares);
// Runs clamped to 10..5,000, blocks of `block_years` of the history blended at the share.
[[nodiscard]] tl::expected<backtest::BootstrapResult, std::string> bootstrap(
    const projection::PlanInput& input, const params::Picks& picks, std::uint64_t block_years,
    std::uint64_t runs, double stock_share, compute::Pool& pool = compute::Pool::shared());
// The target clamped to 0.5..0.99, 300 trials a test.
[[nodiscard]] tl::expected<safespend::SafeSpendResult, std::string> safe_spend(
    const projection::PlanInput& input, const params::Picks& picks, double target,
    compute::Pool& pool = compute::Pool::shared());
// 200 trials an age; "Add a Social Security amount for someone first." without a record.
[[nodiscard]] tl::expected<ss::SsExplore, std::string> ss_explore(
    const projection::PlanInput& input, const params::Picks& picks,
    compute::Pool& pool = compute::Pool::shared());
// The stop age clamped to 50..90, 200 trials an option.
[[nodiscard]] tl::expected<std::vector<roth::RothOutcome>, std::string> roth_explore(
    const projection::PlanInput& input, const params::Picks& picks, std::int32_t until_age,
    compute::Pool& pool = compute::Pool::shared());
// The stop age clamped to 50..90, 100 trials a combination.
[[nodiscard]] tl::expected<roth::TaxPlanSearch, std::string> tax_plan_search(
    const projection::PlanInput& input, const params::Picks& picks, std::int32_t until_age,
    compute::Pool& pool = compute::Pool::shared());

}  // namespace fin_plan::quickplan

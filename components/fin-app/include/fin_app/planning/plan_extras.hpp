// fin_app/planning/plan_extras.hpp: the viewed plan beside one variation of it: a glide path of the
// stock share, and a change of federal tax law; and saving either into the viewed plan.
//
// The views run the engine on the copy they are given, without the lock; the saves need it.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "fin_app/days.hpp"
#include "fin_app/household/household.hpp"
#include "fin_plan/glide.hpp"
#include "fin_plan/quickplan.hpp"

namespace fin_app {
class App;
}  // namespace fin_app

namespace fin_app::plan_extras {

using household::GlideRow;
using household::Household;
using household::TaxLawRow;

inline constexpr std::uint64_t kRuns = 300;

struct Outcome {
  double success_rate = 0;
  std::int64_t p50_cents = 0;
  std::int64_t final_cents = 0;
  std::int64_t lifetime_taxes_cents = 0;
  std::optional<std::int32_t> depleted_year;
};
Outcome outcome_of(const fin_plan::quickplan::QuickPlanResult& r);
fin_core::json::OrderedJson to_json(const Outcome& o);

// The return assumptions of the glide path's two classes.
fin_plan::glide::AssetClasses asset_classes();

struct GlideView {
  GlideRow glide;
  bool assumed = false;
  double plan_return = 0;
  double plan_volatility = 0;
  std::vector<fin_plan::glide::GlideYear> years;
  Outcome fixed;
  Outcome glided;
  bool example = false;
};
fin_core::json::OrderedJson to_json(const GlideView& v);

struct TaxYear {
  std::int32_t year = 0;
  std::int64_t today_law_cents = 0;
  std::int64_t changed_law_cents = 0;
};
struct TaxLawView {
  TaxLawRow tax_law;
  bool assumed = false;
  std::vector<double> today_rates;
  std::vector<double> changed_rates;
  Outcome today_law;
  Outcome changed_law;
  std::vector<TaxYear> years;
  bool example = false;
};
fin_core::json::OrderedJson to_json(const TaxLawView& v);

// The engine's check of a row, in the engine's fractions.
std::optional<std::string> check_glide(const GlideRow& row);
std::optional<std::string> check_tax_law(const TaxLawRow& row);

// The household's engine input and a run of it.
[[nodiscard]] tl::expected<fin_plan::quickplan::QuickPlanResult, std::string> run_household(
    const Household& household, Day today, std::uint64_t runs);

[[nodiscard]] tl::expected<GlideView, std::string> glide_view(const Household& household,
                                                              std::optional<GlideRow> glide,
                                                              Day today, bool example);
[[nodiscard]] tl::expected<TaxLawView, std::string> tax_law_view(const Household& household,
                                                                 std::optional<TaxLawRow> law,
                                                                 Day today, bool example);

// Into the viewed plan's household; none removes the row.
Result<void> save_glide_path(App& app, std::optional<GlideRow> glide);
Result<void> save_tax_law(App& app, std::optional<TaxLawRow> law);

}  // namespace fin_app::plan_extras

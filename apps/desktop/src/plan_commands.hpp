// plan_commands.hpp: the planning commands that run the engine on the worker pool. Each copies
// the viewed plan's input under the books' lock and runs the engine after releasing it.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "dispatch.hpp"
#include "fin_app/futures.hpp"
#include "fin_app/offset.hpp"
#include "fin_app/plan_extras.hpp"
#include "fin_app/planfile.hpp"
#include "fin_app/plan_summary.hpp"
#include "fin_app/plans.hpp"
#include "fin_app/retire_when.hpp"
#include "fin_app/scenarios.hpp"
#include "fin_core/json_rows.hpp"
#include "fin_plan/quarterly.hpp"
#include "fin_plan/quickplan.hpp"
#include "fin_plan/stress.hpp"

namespace marlow_desktop_lib {

// Declares the planning commands and tells the dispatcher's ArgReader how to build their record
// arguments from JSON. Engine commands on the books copy what they need under the lock and compute
// without it, while the saving, prior-year and plan file commands do their whole work under it.
// quick_plan and mortgage_offset depend on their arguments alone. Errors come back inside the
// Reply.
Reply<fin_plan::quickplan::QuickPlanResult> quick_plan(fin_plan::quickplan::QuickPlanRequest req);

// This must be visible wherever ArgReader is first used for the type, or the general template
// would be chosen, so it stays in the header beside the command. The parser is a template
// argument, fixed at compile time.
template <>
struct ArgReader<fin_plan::quickplan::QuickPlanRequest>
    : RecordReader<fin_plan::quickplan::QuickPlanRequest, &fin_plan::quickplan::request_from_json> {
};

// The rows of the glide path and the tax-law change: objects, or arrays of their members.
template <>
struct ArgReader<fin_app::household::GlideRow>
    : RecordReader<fin_app::household::GlideRow,
                   &fin_core::json::rows::from_value<fin_app::household::GlideRow>> {};
// The row type is named both as the record and as the argument of from_value; the two must stay
// the same.
template <>
struct ArgReader<fin_app::household::TaxLawRow>
    : RecordReader<fin_app::household::TaxLawRow,
                   &fin_core::json::rows::from_value<fin_app::household::TaxLawRow>> {};
// Has a parser of its own, where the two rows above share from_value.
template <>
struct ArgReader<fin_plan::quarterly::PriorYearTax>
    : RecordReader<fin_plan::quarterly::PriorYearTax, &fin_plan::quarterly::prior_year_from_json> {
};

// If preparing fails, the error is returned and no run is made.
Reply<fin_app::scenarios::CompareReply> compare_scenarios(Books& books,
                                                          std::vector<std::uint32_t> ids,
                                                          std::uint64_t runs);
Reply<std::vector<fin_app::plans::PlanCard>> plan_cards(Books& books, std::uint64_t runs);
Reply<fin_plan::stress::StressResult> stress_test(Books& books);
// Gives the same result type as quick_plan, but from the viewed plan and not from a request.
Reply<fin_plan::quickplan::QuickPlanResult> run_plan(Books& books, std::uint64_t runs);
Reply<fin_app::futures::SimulatedFutures> simulated_futures(Books& books,
                                                            std::optional<std::uint64_t> runs,
                                                            std::optional<std::uint64_t> seed);
// To open a trial of an earlier simulated_futures call, pass the same `runs` and `seed`: nothing
// is kept between the calls.
Reply<fin_plan::futures::FutureDetail> simulated_future(Books& books,
                                                        std::optional<std::uint64_t> runs,
                                                        std::optional<std::uint64_t> seed,
                                                        std::uint64_t trial);
// Takes no count, because its runs are fixed in the definition.
Reply<fin_app::plan_summary::PlanSummary> plan_summary(Books& books);
Reply<fin_plan::safespend::SafeSpendResult> safe_spend(Books& books, double target);
Reply<std::vector<fin_plan::roth::RothOutcome>> roth_explore(Books& books, std::int32_t until_age);
Reply<fin_plan::roth::TaxPlanSearch> tax_plan_search(Books& books, std::int32_t until_age);
Reply<fin_plan::ss::SsExplore> ss_explore(Books& books);
Reply<fin_plan::backtest::BacktestResult> backtest(Books& books, double stock_share);
Reply<std::vector<fin_plan::backtest::MixRow>> backtest_compare(Books& books,
                                                                std::vector<double> shares);
// Mind the order of the two counts: they share a type, so the compiler will not notice a swap.
Reply<fin_plan::backtest::BootstrapResult> bootstrap(Books& books, double stock_share,
                                                     std::uint64_t block_years, std::uint64_t runs);

// This and the next two work from a copy of the viewed household, not from the plan's input pair.
Reply<fin_app::retire_when::RetireWhen> retire_when(Books& books, double target);
Reply<fin_app::plan_extras::GlideView> glide_path(
    Books& books, std::optional<fin_app::household::GlideRow> glide);
Reply<fin_app::plan_extras::TaxLawView> tax_law(Books& books,
                                                std::optional<fin_app::household::TaxLawRow> law);
// Stores what glide_path only shows. An empty optional is accepted and passed on.
Reply<void> save_glide_path(Books& books, std::optional<fin_app::household::GlideRow> glide);
Reply<void> save_tax_law(Books& books, std::optional<fin_app::household::TaxLawRow> law);
Reply<fin_app::offset::OffsetEffect> mortgage_offset(std::int64_t balance_cents,
                                                     std::int64_t rate_bp, std::int32_t years_left,
                                                     std::int64_t offset_cents);
// Three outcomes are possible: an error, a success without a value, and a success with one.
Reply<std::optional<fin_plan::quarterly::PriorYearTax>> prior_year_tax(Books& books);
Reply<void> set_prior_year_tax(Books& books,
                               std::optional<fin_plan::quarterly::PriorYearTax> prior);
Reply<std::int64_t> suggested_added(Books& books, std::int32_t year);
// The reply is the text itself; putting it into a file is up to the caller.
Reply<std::string> export_plan_file(Books& books);
// Takes the file's contents, not its path, so the reading is done before the lock is taken.
Reply<fin_app::planfile::Imported> import_plan_file(Books& books, std::string text);

}  // namespace marlow_desktop_lib

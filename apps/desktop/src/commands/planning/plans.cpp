// commands/planning/plans.cpp: the planning commands. A simulation can run thousands of
// projections, so those run on the worker pool: the viewed plan's input is copied on a reader and
// the engine runs after. The quick plan needs nothing of the books and takes no lock, and its
// request carries its own year, so no clock is read. The plan check, the books in the plan and the
// plan file's export read on readers; the Plan page's saves, the plan file's import and plan
// versus actual hold the lock for their one operation.
#include "fin_app/planning/plans.hpp"
#include "commands/registry.hpp"
#include "fin_app/business/prior_year_tax.hpp"
#include "fin_app/household/household_app.hpp"
#include "fin_app/planning/assumptions.hpp"
#include "fin_app/planning/futures.hpp"
#include "fin_app/planning/interview.hpp"
#include "fin_app/planning/offset.hpp"
#include "fin_app/planning/plan_check.hpp"
#include "fin_app/planning/plan_extras.hpp"
#include "fin_app/planning/plan_link.hpp"
#include "fin_app/planning/plan_summary.hpp"
#include "fin_app/planning/plan_vs_actual.hpp"
#include "fin_app/planning/planfile.hpp"
#include "fin_app/planning/progress.hpp"
#include "fin_app/planning/refine.hpp"
#include "fin_app/planning/retire_when.hpp"
#include "fin_app/planning/scenarios.hpp"
#include "fin_core/json_rows.hpp"
#include "fin_plan/quarterly.hpp"
#include "fin_plan/quickplan.hpp"
#include "fin_plan/stress.hpp"

namespace marlow_desktop_lib {

template <>
struct ArgReader<fin_plan::quickplan::QuickPlanRequest>
    : RecordReader<fin_plan::quickplan::QuickPlanRequest, &fin_plan::quickplan::request_from_json> {
};
// The rows of the glide path and the tax-law change: objects, or arrays of their members.
template <>
struct ArgReader<fin_app::household::GlideRow>
    : RecordReader<fin_app::household::GlideRow,
                   &fin_core::json::rows::from_value<fin_app::household::GlideRow>> {};
template <>
struct ArgReader<fin_app::household::TaxLawRow>
    : RecordReader<fin_app::household::TaxLawRow,
                   &fin_core::json::rows::from_value<fin_app::household::TaxLawRow>> {};
template <>
struct ArgReader<fin_plan::quarterly::PriorYearTax>
    : RecordReader<fin_plan::quarterly::PriorYearTax, &fin_plan::quarterly::prior_year_from_json> {
};

template <>
struct ArgReader<fin_app::plan_vs_actual::PlanVsActualSettings>
    : RecordReader<fin_app::plan_vs_actual::PlanVsActualSettings,
                   &fin_app::plan_vs_actual::settings_from_json> {};

namespace commands {

namespace {

namespace plans = fin_app::plans;
namespace sc = fin_app::scenarios;
namespace qp = fin_plan::quickplan;
using fin_app::household::GlideRow;
using fin_app::household::Household;
using fin_app::household::TaxLawRow;

// On the shared pool of the engine's own.
Reply<qp::QuickPlanResult> quick_plan(qp::QuickPlanRequest req) {
  return qp::run(req);
}

// The viewed plan's input, copied on a reader.
Reply<sc::InputPair> viewed_input(Books& books) {
  return books.read([](const fin_app::App& app) { return reply(plans::plan(app, app.today())); });
}

// Runs `engine` on the viewed plan's input once the lock is released.
template <class T, class F>
Reply<T> on_viewed(Books& books, F engine) {
  MARLOW_ASSIGN_OR_RETURN(auto pair, viewed_input(books));
  return reply(tl::expected<T, std::string>(engine(pair)));
}

Reply<plans::FuturesInput> viewed_futures(Books& books) {
  return books.read(
      [](const fin_app::App& app) { return reply(plans::futures_input(app, app.today())); });
}

struct ViewedCopy {
  Household household;
  bool example = false;
  fin_core::day::Day today;
};

Reply<ViewedCopy> viewed_household(Books& books) {
  return books.read([](const fin_app::App& app) -> Reply<ViewedCopy> {
    MARLOW_ASSIGN_OR_RETURN(auto household, reply(fin_app::household::viewed(app)));
    MARLOW_ASSIGN_OR_RETURN(auto saved, reply(fin_app::household::is_saved(app)));
    return ViewedCopy{std::move(household), !saved, app.today()};
  });
}

Reply<sc::CompareReply> compare_scenarios(Books& books, std::vector<std::uint32_t> ids,
                                          std::uint64_t runs) {
  MARLOW_ASSIGN_OR_RETURN(auto prep, books.read([&](const fin_app::App& app) {
    return reply(sc::prepare_compare(app, ids, app.today()));
  }));
  return reply(std::move(prep).run(runs));
}

Reply<std::vector<plans::PlanCard>> plan_cards(Books& books, std::uint64_t runs) {
  MARLOW_ASSIGN_OR_RETURN(auto prep, books.read([](const fin_app::App& app) {
    return reply(plans::prepare_plan_cards(app, app.today()));
  }));
  return std::move(prep).run(runs);
}

Reply<fin_plan::stress::StressResult> stress_test(Books& books) {
  return on_viewed<fin_plan::stress::StressResult>(
      books, [](const sc::InputPair& p) { return fin_plan::stress::run(p.input, p.picks); });
}

Reply<qp::QuickPlanResult> run_plan(Books& books, std::uint64_t runs) {
  return on_viewed<qp::QuickPlanResult>(
      books, [&](const sc::InputPair& p) { return qp::run_plan(p.input, p.picks, runs); });
}

Reply<fin_app::futures::SimulatedFutures> simulated_futures(Books& books,
                                                            std::optional<std::uint64_t> runs,
                                                            std::optional<std::uint64_t> seed) {
  MARLOW_ASSIGN_OR_RETURN(auto input, viewed_futures(books));
  return reply(fin_app::futures::explore(input, runs, seed));
}

Reply<fin_plan::futures::FutureDetail> simulated_future(Books& books,
                                                        std::optional<std::uint64_t> runs,
                                                        std::optional<std::uint64_t> seed,
                                                        std::uint64_t trial) {
  MARLOW_ASSIGN_OR_RETURN(auto input, viewed_futures(books));
  return reply(fin_app::futures::detail(input, runs, seed, trial));
}

// The summary's futures. The page sends the same count for the plan's card and its own run, so
// one plan shows one chance of success wherever it appears.
constexpr std::uint64_t kSummaryRuns = 300;

Reply<fin_app::plan_summary::PlanSummary> plan_summary(Books& books) {
  struct Copied {
    sc::InputPair pair;
    Household household;
    bool example;
    fin_core::day::Day today;
  };
  MARLOW_ASSIGN_OR_RETURN(auto copied, books.read([](const fin_app::App& app) -> Reply<Copied> {
    // Read once: the input and the sentence are dated alike, whatever the
    // clock does meanwhile.
    const auto today = app.today();
    MARLOW_ASSIGN_OR_RETURN(auto pair, reply(plans::plan(app, today)));
    MARLOW_ASSIGN_OR_RETURN(auto household, reply(fin_app::household::viewed(app)));
    MARLOW_ASSIGN_OR_RETURN(auto saved, reply(fin_app::household::is_saved(app)));
    return Copied{std::move(pair), std::move(household), !saved, today};
  }));
  MARLOW_ASSIGN_OR_RETURN(auto result,
                          reply(qp::run_plan(copied.pair.input, copied.pair.picks, kSummaryRuns)));
  return reply(
      fin_app::plan_summary::summarize(copied.household, result, copied.today, copied.example));
}

Reply<fin_plan::safespend::SafeSpendResult> safe_spend(Books& books, double target) {
  return on_viewed<fin_plan::safespend::SafeSpendResult>(
      books, [&](const sc::InputPair& p) { return qp::safe_spend(p.input, p.picks, target); });
}

Reply<std::vector<fin_plan::roth::RothOutcome>> roth_explore(Books& books, std::int32_t until_age) {
  return on_viewed<std::vector<fin_plan::roth::RothOutcome>>(
      books, [&](const sc::InputPair& p) { return qp::roth_explore(p.input, p.picks, until_age); });
}

Reply<fin_plan::roth::TaxPlanSearch> tax_plan_search(Books& books, std::int32_t until_age) {
  return on_viewed<fin_plan::roth::TaxPlanSearch>(books, [&](const sc::InputPair& p) {
    return qp::tax_plan_search(p.input, p.picks, until_age);
  });
}

Reply<fin_plan::ss::SsExplore> ss_explore(Books& books) {
  return on_viewed<fin_plan::ss::SsExplore>(
      books, [](const sc::InputPair& p) { return qp::ss_explore(p.input, p.picks); });
}

Reply<fin_plan::backtest::BacktestResult> backtest(Books& books, double stock_share) {
  return on_viewed<fin_plan::backtest::BacktestResult>(
      books, [&](const sc::InputPair& p) { return qp::backtest(p.input, p.picks, stock_share); });
}

Reply<std::vector<fin_plan::backtest::MixRow>> backtest_compare(Books& books,
                                                                std::vector<double> shares) {
  return on_viewed<std::vector<fin_plan::backtest::MixRow>>(
      books, [&](const sc::InputPair& p) { return qp::compare_mixes(p.input, p.picks, shares); });
}

Reply<fin_plan::backtest::BootstrapResult> bootstrap(Books& books, double stock_share,
                                                     std::uint64_t block_years,
                                                     std::uint64_t runs) {
  return on_viewed<fin_plan::backtest::BootstrapResult>(books, [&](const sc::InputPair& p) {
    return qp::bootstrap(p.input, p.picks, block_years, runs, stock_share);
  });
}

Reply<fin_app::retire_when::RetireWhen> retire_when(Books& books, double target) {
  MARLOW_ASSIGN_OR_RETURN(auto copy, viewed_household(books));
  return reply(fin_app::retire_when::scan(copy.household, copy.today, 200, target));
}

Reply<fin_app::plan_extras::GlideView> glide_path(Books& books, std::optional<GlideRow> glide) {
  MARLOW_ASSIGN_OR_RETURN(auto copy, viewed_household(books));
  return reply(fin_app::plan_extras::glide_view(copy.household, glide, copy.today, copy.example));
}

Reply<fin_app::plan_extras::TaxLawView> tax_law(Books& books, std::optional<TaxLawRow> law) {
  MARLOW_ASSIGN_OR_RETURN(auto copy, viewed_household(books));
  return reply(fin_app::plan_extras::tax_law_view(copy.household, law, copy.today, copy.example));
}

Reply<std::optional<fin_plan::quarterly::PriorYearTax>> prior_year_tax(Books& books) {
  return books.read([](const fin_app::App& app) { return fin_app::prior_year_tax::read(app); });
}

fin_app::Result<void> save_plan_vs_actual(fin_app::App& app,
                                          fin_app::plan_vs_actual::PlanVsActualSettings settings) {
  return fin_app::plan_vs_actual::save_settings(app, settings);
}

// The viewed plan's household as read back after the pick.
fin_app::Result<fin_core::json::OrderedJson> set_pick(fin_app::App& app, std::string_view key,
                                                      std::string_view label) {
  MARLOW_ASSIGN_OR_RETURN(auto h, fin_app::household::set_pick(app, key, label));
  return fin_core::json::rows::to_ordered(h);
}

}  // namespace

Table plans() {
  namespace extras = fin_app::plan_extras;
  namespace pyt = fin_app::prior_year_tax;
  namespace refine = fin_app::refine;
  namespace link = fin_app::plan_link;
  namespace progress = fin_app::progress;
  static constexpr Command kRows[] = {
      blocking<&quick_plan>("quick_plan", "req"),
      // The viewed plan's simulations: its input copied on a reader, the engine run after.
      blocking<&compare_scenarios>("compare_scenarios", "ids", "runs"),
      blocking<&plan_cards>("plan_cards", "runs"),
      blocking<&stress_test>("stress_test"),
      blocking<&run_plan>("run_plan", "runs"),
      blocking<&simulated_futures>("simulated_futures", "runs", "seed"),
      blocking<&simulated_future>("simulated_future", "runs", "seed", "trial"),
      blocking<&plan_summary>("plan_summary"),
      blocking<&safe_spend>("safe_spend", "target"),
      blocking<&retire_when>("retire_when", "target"),
      blocking<&glide_path>("glide_path", "glide"),
      blocking<&tax_law>("tax_law", "law"),
      blocking<&roth_explore>("roth_explore", "untilAge"),
      blocking<&tax_plan_search>("tax_plan_search", "untilAge"),
      blocking<&ss_explore>("ss_explore"),
      blocking<&backtest>("backtest", "stockShare"),
      blocking<&backtest_compare>("backtest_compare", "shares"),
      blocking<&bootstrap>("bootstrap", "stockShare", "blockYears", "runs"),
      // The Plan page: the glide path, the tax law, the mortgage offset, the plan file and last
      // year's tax.
      quick<&extras::save_glide_path>("save_glide_path", "glide"),
      quick<&extras::save_tax_law>("save_tax_law", "law"),
      quick<&fin_app::offset::mortgage_offset>("mortgage_offset", "balanceCents", "rateBp",
                                               "yearsLeft", "offsetCents"),
      // The plan check, the refine page and the picks.
      quick_read<&fin_app::plan_check::plan_check>("plan_check"),
      quick_read<&refine::refine_plan>("refine_plan"),
      quick<&refine::keep_assumption>("keep_assumption", "key"),
      quick<&refine::keep_all_assumptions>("keep_all_assumptions"),
      quick_read<&fin_app::household::assumptions>("assumptions"),
      quick<&set_pick>("set_pick", "key", "label"),
      // The books in the plan.
      quick_read<&fin_app::interview::interview_prefill>("interview_prefill"),
      quick_read<&link::plan_from_books>("plan_from_books"),
      quick<&link::use_books_spending>("use_books_spending"),
      quick<&link::use_books_business>("use_books_business"),
      quick_read<&fin_app::planfile::export_plan_file>("export_plan_file"),
      quick<&fin_app::planfile::import_plan_file>("import_plan_file", "text"),
      // Plan versus actual and progress: their engine runs hold the lock, as the page's one
      // read of the books and the plan together.
      quick<&fin_app::plan_vs_actual::plan_vs_actual>("plan_vs_actual"),
      quick<&save_plan_vs_actual>("save_plan_vs_actual", "settings"),
      quick<&progress::start_progress_tracking>("start_progress"),
      quick<&progress::stop_progress_tracking>("stop_progress"),
      quick_read<&progress::progress>("progress"),
      quick<&progress::add_journal_entry>("add_journal_entry", "date", "savingsCents", "note"),
      quick<&progress::remove_journal_entry>("remove_journal_entry", "date"),
      quick<&prior_year_tax>("prior_year_tax"),
      quick<&pyt::set>("set_prior_year_tax", "prior"),
      quick_read<&pyt::suggested_added>("suggested_added", "year"),
  };
  return kRows;
}

}  // namespace commands
}  // namespace marlow_desktop_lib

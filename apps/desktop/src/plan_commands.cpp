// plan_commands.cpp: the planning commands that run the engine. A simulation can run thousands of
// projections, so these run on the worker pool: the viewed plan's input is copied under the
// books' lock, and the engine runs after the lock is released. The quick plan needs nothing of
// the books and takes no lock, and its request carries its own year, so no clock is read.
#include "plan_commands.hpp"

#include "fin_app/household_app.hpp"
#include "fin_app/prior_year_tax.hpp"

namespace marlow_desktop_lib {

namespace plans = fin_app::plans;
namespace sc = fin_app::scenarios;
namespace qp = fin_plan::quickplan;

namespace {

// The viewed plan's input, copied under the lock.
Reply<sc::InputPair> viewed_input(Books& books) {
  // The named guard lives until the return value has been built, so the copy is finished before
  // the lock goes. The day is read under the same lock.
  auto app = books.lock();
  return reply(plans::plan(*app, app->today()));
}

// Runs `engine` on the viewed plan's input once the lock is released.
template <class F>
auto on_viewed(Books& books, F engine) -> decltype(engine(std::declval<const sc::InputPair&>())) {
  // `pair` belongs to this frame, so the reference given to the engine is good for its whole run,
  // but a result must not point into it. When the look-up fails, the engine is not called and the
  // error moves into the engine's own return type.
  auto pair = viewed_input(books);
  if (!pair) return tl::unexpected(std::move(pair.error()));
  return engine(*pair);
}

// The counterpart of viewed_input for the two simulated futures commands, which need a
// FuturesInput in place of an input pair.
Reply<plans::FuturesInput> viewed_futures(Books& books) {
  auto app = books.lock();
  return reply(plans::futures_input(*app, app->today()));
}

}  // namespace

Reply<qp::QuickPlanResult> quick_plan(qp::QuickPlanRequest req) {
  return qp::run(req);
}

Reply<sc::CompareReply> compare_scenarios(Books& books, std::vector<std::uint32_t> ids,
                                          std::uint64_t runs) {
  // The lambda is there for its scope: `app` is destroyed when it returns, which frees the lock
  // before run() starts. Written straight into the function, the guard would last through all the
  // projections.
  auto prep = [&] {
    auto app = books.lock();
    return reply(sc::prepare_compare(*app, ids, app->today()));
  }();
  if (!prep) return tl::unexpected(std::move(prep.error()));
  // run() is called on an rvalue, so the prepared comparison counts as used up and must not be
  // read again.
  return std::move(*prep).run(runs);
}

Reply<std::vector<plans::PlanCard>> plan_cards(Books& books, std::uint64_t runs) {
  // Works in the two steps of compare_scenarios: prepare inside the lambda under the lock, then
  // run without it.
  auto prep = [&] {
    auto app = books.lock();
    return reply(plans::prepare_plan_cards(*app, app->today()));
  }();
  if (!prep) return tl::unexpected(std::move(prep.error()));
  return std::move(*prep).run(runs);
}

Reply<fin_plan::stress::StressResult> stress_test(Books& books) {
  return on_viewed(books,
                   [](const sc::InputPair& p) { return fin_plan::stress::run(p.input, p.picks); });
}

Reply<qp::QuickPlanResult> run_plan(Books& books, std::uint64_t runs) {
  // `runs` is captured by reference, which holds because on_viewed calls the engine before it
  // returns. An engine kept for later would need its own copy. The same goes for the other
  // captures below.
  return on_viewed(books,
                   [&](const sc::InputPair& p) { return qp::run_plan(p.input, p.picks, runs); });
}

Reply<fin_app::futures::SimulatedFutures> simulated_futures(Books& books,
                                                            std::optional<std::uint64_t> runs,
                                                            std::optional<std::uint64_t> seed) {
  auto input = viewed_futures(books);
  if (!input) return tl::unexpected(std::move(input.error()));
  // An absent `runs` or `seed` is passed on as absent, so the choice of defaults is left to
  // explore().
  return fin_app::futures::explore(*input, runs, seed);
}

Reply<fin_plan::futures::FutureDetail> simulated_future(Books& books,
                                                        std::optional<std::uint64_t> runs,
                                                        std::optional<std::uint64_t> seed,
                                                        std::uint64_t trial) {
  // The input is copied anew, not kept from simulated_futures. If the plan is edited between the
  // two calls, the same `runs`, `seed` and `trial` are applied to a different input.
  auto input = viewed_futures(books);
  if (!input) return tl::unexpected(std::move(input.error()));
  return fin_app::futures::detail(*input, runs, seed, trial);
}

Reply<fin_app::plan_summary::PlanSummary> plan_summary(Books& books) {
  // Holds what the steps after the lock need, so neither the engine run nor the sentence goes back
  // to the books.
  struct Copied {
    sc::InputPair pair;
    fin_app::household::Household household;
    // True while no household has been saved: the opposite of household_is_saved().
    bool example;
    fin_core::day::Day today;
  };
  // One lock spans all the reads. With a lock for each, an edit could fall between them, and the
  // summary would pair one household with the plan of another. An early return on a failed read
  // frees the lock too.
  auto copied = [&]() -> Reply<Copied> {
    auto app = books.lock();
    // Read once: the input and the sentence are dated alike, whatever the clock does meanwhile.
    const auto today = app->today();
    auto pair = reply(plans::plan(*app, today));
    if (!pair) return tl::unexpected(std::move(pair.error()));
    auto household = reply(fin_app::household::viewed(*app));
    if (!household) return tl::unexpected(std::move(household.error()));
    auto saved = reply(app->household_is_saved());
    if (!saved) return tl::unexpected(std::move(saved.error()));
    return Copied{std::move(*pair), std::move(*household), !*saved, today};
  }();
  if (!copied) return tl::unexpected(std::move(copied.error()));
  // The count is fixed at 300 here, whereas run_plan takes it from its caller.
  auto result = qp::run_plan(copied->pair.input, copied->pair.picks, 300);
  if (!result) return tl::unexpected(std::move(result.error()));
  return reply(
      fin_app::plan_summary::summarize(copied->household, *result, copied->today, copied->example));
}

Reply<fin_plan::safespend::SafeSpendResult> safe_spend(Books& books, double target) {
  // `target` reaches the engine as given; its range is not checked on this side.
  return on_viewed(
      books, [&](const sc::InputPair& p) { return qp::safe_spend(p.input, p.picks, target); });
}

Reply<std::vector<fin_plan::roth::RothOutcome>> roth_explore(Books& books, std::int32_t until_age) {
  return on_viewed(
      books, [&](const sc::InputPair& p) { return qp::roth_explore(p.input, p.picks, until_age); });
}

Reply<fin_plan::roth::TaxPlanSearch> tax_plan_search(Books& books, std::int32_t until_age) {
  return on_viewed(books, [&](const sc::InputPair& p) {
    return qp::tax_plan_search(p.input, p.picks, until_age);
  });
}

Reply<fin_plan::ss::SsExplore> ss_explore(Books& books) {
  return on_viewed(books, [](const sc::InputPair& p) { return qp::ss_explore(p.input, p.picks); });
}

Reply<fin_plan::backtest::BacktestResult> backtest(Books& books, double stock_share) {
  return on_viewed(
      books, [&](const sc::InputPair& p) { return qp::backtest(p.input, p.picks, stock_share); });
}

Reply<std::vector<fin_plan::backtest::MixRow>> backtest_compare(Books& books,
                                                                std::vector<double> shares) {
  return on_viewed(
      books, [&](const sc::InputPair& p) { return qp::compare_mixes(p.input, p.picks, shares); });
}

Reply<fin_plan::backtest::BootstrapResult> bootstrap(Books& books, double stock_share,
                                                     std::uint64_t block_years,
                                                     std::uint64_t runs) {
  return on_viewed(books, [&](const sc::InputPair& p) {
    // The order differs from this command's own parameters: the share comes last here.
    // `block_years` and `runs` have the same type, so swapping them would compile without a word.
    return qp::bootstrap(p.input, p.picks, block_years, runs, stock_share);
  });
}

namespace {

// For the commands that work from the household itself and not from the plan's input pair.
// `example` is true while no household has been saved.
struct ViewedCopy {
  fin_app::household::Household household;
  bool example = false;
  fin_core::day::Day today;
};

// Reads the household, its saved state and the day under one lock, so the three belong together.
// The first failed read is returned and nothing partial comes out.
Reply<ViewedCopy> viewed_household(Books& books) {
  auto app = books.lock();
  auto household = reply(fin_app::household::viewed(*app));
  if (!household) return tl::unexpected(std::move(household.error()));
  auto saved = reply(app->household_is_saved());
  if (!saved) return tl::unexpected(std::move(saved.error()));
  return ViewedCopy{std::move(*household), !*saved, app->today()};
}

}  // namespace

Reply<fin_app::retire_when::RetireWhen> retire_when(Books& books, double target) {
  auto copy = viewed_household(books);
  if (!copy) return tl::unexpected(std::move(copy.error()));
  // The 200 is fixed here; callers choose only `target`. The scan works on the copy, with the lock
  // already free.
  return fin_app::retire_when::scan(copy->household, copy->today, 200, target);
}

// Works on a copy and never hands the books to glide_view, so trying out a row stores nothing.
// Storing is left to save_glide_path.
Reply<fin_app::plan_extras::GlideView> glide_path(
    Books& books, std::optional<fin_app::household::GlideRow> glide) {
  auto copy = viewed_household(books);
  if (!copy) return tl::unexpected(std::move(copy.error()));
  return fin_app::plan_extras::glide_view(copy->household, glide, copy->today, copy->example);
}

// Follows glide_path step for step with a tax-law row, and likewise stores nothing.
Reply<fin_app::plan_extras::TaxLawView> tax_law(Books& books,
                                                std::optional<fin_app::household::TaxLawRow> law) {
  auto copy = viewed_household(books);
  if (!copy) return tl::unexpected(std::move(copy.error()));
  return fin_app::plan_extras::tax_law_view(copy->household, law, copy->today, copy->example);
}

Reply<void> save_glide_path(Books& books, std::optional<fin_app::household::GlideRow> glide) {
  // Unlike the engine commands, this one changes the books, so the lock covers the whole
  // operation. An absent row is passed on, not refused.
  return reply(fin_app::plan_extras::save_glide_path(*books.lock(), glide));
}

Reply<void> save_tax_law(Books& books, std::optional<fin_app::household::TaxLawRow> law) {
  return reply(fin_app::plan_extras::save_tax_law(*books.lock(), law));
}

// Depends on its four numbers alone, so it takes no Books and no lock.
Reply<fin_app::offset::OffsetEffect> mortgage_offset(std::int64_t balance_cents,
                                                     std::int64_t rate_bp, std::int32_t years_left,
                                                     std::int64_t offset_cents) {
  return reply(fin_app::offset::mortgage_offset(balance_cents, rate_bp, years_left, offset_cents));
}

Reply<std::optional<fin_plan::quarterly::PriorYearTax>> prior_year_tax(Books& books) {
  // The result of read() converts to this Reply as it is, so reply() is not needed. No stored
  // figure is a success holding an empty optional, which callers must tell apart from an error.
  return fin_app::prior_year_tax::read(*books.lock());
}

Reply<void> set_prior_year_tax(Books& books,
                               std::optional<fin_plan::quarterly::PriorYearTax> prior) {
  return reply(fin_app::prior_year_tax::set(*books.lock(), prior));
}

Reply<std::int64_t> suggested_added(Books& books, std::int32_t year) {
  return reply(fin_app::prior_year_tax::suggested_added(*books.lock(), year));
}

Reply<std::string> export_plan_file(Books& books) {
  // The lock is held until the text is complete, so the export shows the books at one moment.
  return reply(fin_app::planfile::export_plan_file(*books.lock()));
}

Reply<fin_app::planfile::Imported> import_plan_file(Books& books, std::string text) {
  // The whole import runs under one lock, so no other command that locks the books can act halfway
  // through it.
  return reply(fin_app::planfile::import_plan_file(*books.lock(), text));
}

}  // namespace marlow_desktop_lib

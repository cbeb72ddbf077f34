// Matching 1,000 smart rules against 100,000 ledger lines.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include "fin_ledger/smart_rules.hpp"

namespace {

using namespace fin_ledger::smart_rules;

// Measures smart-rule evaluation in three settings: many rules prepared once for a whole ledger,
// many rules through the one-call form on a short ledger, and a single rule through that form on a
// whole ledger. Rules and lines are derived from their index, with shop names that overlap in
// part, so both matches and misses occur. Inputs are built before timing starts.
constexpr int kRules = 1000;
constexpr int kLines = 100'000;

std::vector<SmartRule> rules() {
  std::vector<SmartRule> out;
  for (int i = 0; i < kRules; ++i) {
    SmartRule r;
    r.id = i + 1;
    // The remainders by 3, 4, 5, 7 and 2 vary independently, so the rules mix match kinds, extra
    // conditions and actions. Rule index 20, for example, is a StartsWith rule with a direction
    // and a minimum that sets a category.
    const TextMatch how = i % 3 == 0   ? TextMatch::Contains
                          : i % 3 == 1 ? TextMatch::Exact
                                       : TextMatch::StartsWith;
    r.when.merchant = MerchantCondition{how, fmt::format("Shop{} Market", i)};
    if (i % 4 == 0) r.when.direction = Direction::Out;
    if (i % 5 == 0) r.when.min_cents = 1000;
    if (i % 7 == 0) r.when.categories = {"", "Groceries"};
    if (i % 2 == 0)
      r.then.category = "Shopping";
    else
      r.then.add_tags = {"shop", fmt::format("t{}", i % 10)};
    out.push_back(std::move(r));
  }
  return out;
}

std::vector<RuleLine> lines(int count) {
  std::vector<RuleLine> out;
  out.reserve(count);
  for (int i = 0; i < count; ++i) {
    RuleLine l;
    l.merchant = i % 2 == 0 ? fmt::format("POS DEBIT {} SHOP{} MARKET", i, i % (2 * kRules))
                            : fmt::format("ACH WITHDRAWAL UNKNOWN VENDOR {} LLC", i);
    l.owner = "joint";
    // Sizes run from 100 to 5,099 cents, on both sides of the 1,000-cent minimum that some rules
    // carry. One line in three is positive.
    l.cents = (i % 3 == 0 ? 1 : -1) * (100 + i % 5000);
    l.account = i % 4;
    if (i % 5 == 0) l.category = "Groceries";
    out.push_back(std::move(l));
  }
  return out;
}

void BM_PreparedRulesOverLines(benchmark::State& state) {
  const std::vector<SmartRule> list = rules();
  const std::vector<RuleLine> ledger = lines(kLines);
  std::size_t matched = 0;
  for (auto _ : state) {
    // Prepared inside the timed loop, so the figure includes this one-time cost spread over all
    // the lines.
    const PreparedRules prepared(list);
    matched = 0;
    for (const RuleLine& l : ledger) matched += prepared.evaluate(l).has_value();
    benchmark::DoNotOptimize(matched);
  }
  state.counters["matched"] = static_cast<double>(matched);
  state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_PreparedRulesOverLines)->Unit(benchmark::kMillisecond);

// The one-call form prepares the rules for every line: fine for one rule or a few
// lines, the reason the prepared form exists for whole ledgers.
void BM_EvaluatePerLine(benchmark::State& state) {
  const std::vector<SmartRule> list = rules();
  const std::vector<RuleLine> ledger = lines(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::size_t matched = 0;
    for (const RuleLine& l : ledger) matched += evaluate(list, l).has_value();
    benchmark::DoNotOptimize(matched);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_EvaluatePerLine)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_OneRuleOverLines(benchmark::State& state) {
  // Index 3 gives a Contains rule for "Shop3 Market" that adds tags and has no direction, minimum
  // or category condition, so the merchant text alone decides.
  const std::vector<SmartRule> list = {rules()[3]};
  const std::vector<RuleLine> ledger = lines(kLines);
  for (auto _ : state) {
    std::size_t matched = 0;
    for (const RuleLine& l : ledger) matched += evaluate(list, l).has_value();
    benchmark::DoNotOptimize(matched);
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_OneRuleOverLines)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// Marking refunds and transfers, and finding recurring payments, over ledgers of 100,000 and
// 1,000,000 lines: ten accounts over ten years, a few per cent refunds and transfer pairs.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <random>

#include "fin_ledger/recurring.hpp"
#include "fin_ledger/refunds.hpp"
#include "fin_ledger/transfers.hpp"

namespace {

using fin_core::day::Day;
using fin_ledger::LineView;

// Generates a random but repeatable ledger for each requested size, then times refund marking,
// transfer planning and the recurring search over it. The ledger owns the payee and category text,
// and the lines hold views into it, so the text must be complete before the lines are built and
// must outlive them. The three benchmarks share the cached ledgers read-only and publish how much
// they marked, filed or found as a counter.
struct Ledger {
  std::vector<std::string> payees;
  std::vector<std::optional<std::string>> categories;
  std::vector<LineView> lines;
};

// Builds each size once and hands out a reference to the cached copy. A std::map never moves its
// elements, so a reference to the 100,000-line ledger stays valid when the 1,000,000-line one is
// added.
const Ledger& ledger(std::size_t count) {
  static std::map<std::size_t, Ledger> made;
  if (const auto it = made.find(count); it != made.end()) return it->second;
  Ledger& l = made[count];
  // The constant seed gives the same rows on each run with the same standard library, so timings
  // and counters can be compared.
  std::mt19937 random(42);
  const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
  const Day first = *fin_core::day::make_day(2016, 1, 1);
  const char* kinds[] = {"Food", "Shopping", "Fuel", "Dining", "Utilities"};
  struct Row {
    std::int64_t account;
    Day day;
    std::int64_t cents;
    std::string payee;
    std::optional<std::string> category;
  };
  std::vector<Row> rows;
  rows.reserve(count);
  while (rows.size() < count) {
    const Day d = first + std::chrono::days(pick(3650));
    const std::int64_t account = 1 + pick(10);
    // Out of 100 draws about 3 give a purchase with refund, 3 a transfer pair, 6 a deposit and 88
    // a plain purchase. Pairs add two rows, so those 100 draws make about 106 rows.
    const int shape = pick(100);
    const int merchant = pick(400);
    const std::int64_t cents = 100 * (1 + pick(300));
    if (shape < 3) {  // a purchase and its refund
      rows.push_back({account, d, -cents, fmt::format("POS SHOP{} STORE #{}", merchant, pick(99)),
                      kinds[merchant % 5]});
      // The refund comes 0 to 59 days later and returns the whole price or half of it: a purchase
      // of 20,000 cents gets back 20,000 or 10,000.
      rows.push_back({account, d + std::chrono::days(pick(60)), cents / (1 + pick(2)),
                      fmt::format("SHOP{} STORE REFUND", merchant), std::nullopt});
    } else if (shape < 6) {  // a transfer pair
      // Never yields the paying account: for account 3 the sum runs from 3 to 11, which gives
      // accounts 4 to 10, then 1 and 2.
      const std::int64_t other = 1 + (account + pick(9)) % 10;
      rows.push_back({account, d, -cents, "ONLINE TRANSFER TO SAVINGS", std::nullopt});
      rows.push_back({other, d + std::chrono::days(pick(3)), cents, "ONLINE TRANSFER FROM CHECKING",
                      std::nullopt});
    } else if (shape < 12) {  // pay and deposits
      rows.push_back({account, d, 250'000 + cents, fmt::format("EMPLOYER{} PAYROLL", merchant % 20),
                      shape < 9 ? std::optional<std::string>("Salary") : std::nullopt});
    } else {
      rows.push_back({account, d, -cents,
                      fmt::format("CHECKCARD {} SHOP{} STORE", pick(9999), merchant),
                      pick(10) ? std::optional<std::string>(kinds[merchant % 5]) : std::nullopt});
    }
  }
  // A pair can take the loop one row past the target, so the extra row is cut off here.
  rows.resize(count);
  // Partners are pushed side by side but dated apart, so sorting by day scatters them among other
  // lines. The ids given below follow this order.
  std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.day < b.day; });
  l.payees.reserve(count);
  l.categories.reserve(count);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    l.payees.push_back(std::move(rows[i].payee));
    l.categories.push_back(std::move(rows[i].category));
  }
  // Runs after both text vectors are full. Taking views while they still grew could leave them
  // dangling, since a reallocation moves the strings.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    std::optional<std::string_view> category;
    if (l.categories[i]) category = *l.categories[i];
    l.lines.push_back({static_cast<std::int64_t>(i + 1), rows[i].account, rows[i].day,
                       rows[i].cents, l.payees[i], category});
  }
  return l;
}

void BM_MarkRefunds(benchmark::State& state) {
  const Ledger& l = ledger(static_cast<std::size_t>(state.range(0)));
  const auto income = fin_ledger::refunds::income_categories({});
  const fin_ledger::refunds::IdSet none;
  const std::unordered_map<std::int64_t, std::string> sides;
  const std::set<Day> closed;
  std::size_t marked = 0;
  for (auto _ : state) {
    // Made anew in each iteration, so the cost of constructing the run is measured along with both
    // marking steps.
    fin_ledger::refunds::Run run(l.lines, income, none);
    const auto netted = run.net_reversals();
    const auto marks = run.mark_refunds({none, sides, none, closed});
    marked = netted.size() + marks.refunds.size();
    benchmark::DoNotOptimize(marked);
  }
  state.counters["marked"] = static_cast<double>(marked);
}
BENCHMARK(BM_MarkRefunds)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

void BM_PlanTransfers(benchmark::State& state) {
  const Ledger& l = ledger(static_cast<std::size_t>(state.range(0)));
  const fin_ledger::transfers::IdSet none;
  const fin_ledger::transfers::IdSet investment = {10};
  std::size_t filed = 0;
  for (auto _ : state) {
    const auto marks = fin_ledger::transfers::plan(l.lines, none, investment, {});
    // A pair covers two ledger lines and a trade counts as one, so 3 trades and 4 pairs give 11.
    filed = marks.trades.size() + 2 * marks.pairs.size();
    benchmark::DoNotOptimize(filed);
  }
  state.counters["filed"] = static_cast<double>(filed);
}
BENCHMARK(BM_PlanTransfers)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

void BM_FindRecurring(benchmark::State& state) {
  const Ledger& l = ledger(static_cast<std::size_t>(state.range(0)));
  // Converted ahead of the loop, so the timing covers the search and not the copying.
  std::vector<fin_ledger::recurring::Occurrence> lines;
  for (const LineView& v : l.lines)
    lines.push_back({v.day, v.cents, v.payee, "personal", v.category});
  std::size_t found = 0;
  for (auto _ : state) {
    found = fin_ledger::recurring::find(lines).size();
    benchmark::DoNotOptimize(found);
  }
  state.counters["found"] = static_cast<double>(found);
}
BENCHMARK(BM_FindRecurring)->Arg(100'000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

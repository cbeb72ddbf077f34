// Categorising statement payees against the starter rules plus 1,000 learned rules.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include "fin_ledger/normalize.hpp"
#include "fin_ledger/rules.hpp"

namespace {

using fin_ledger::rules::RuleSet;

// Times three costs of filing payees: categorising a mixed list with a large rule set, deriving
// merchant keys alone, and building the rule set itself. The rule set and the payee list come from
// fixed formulas without randomness, so runs are comparable. The first two benchmarks prepare
// their input before the timed loop, while the last one measures that preparation.
constexpr int kLearned = 1000;
constexpr int kPayees = 100'000;

RuleSet learned_set() {
  RuleSet set = RuleSet::starter();
  // For i = 7 the learned text is "POS DEBIT 1007 SHOP7 MARKET #7". The payees below repeat the
  // shop part with another prefix and number.
  for (int i = 0; i < kLearned; ++i)
    set.learn(fmt::format("POS DEBIT {} SHOP{} MARKET #{}", 1000 + i, i, i), "Learned");
  return set;
}

// A statement's mix: known brands, learned merchants, strangers, and accents.
std::vector<std::string> payees() {
  const char* brands[] = {"CHECKCARD 0214 SHELL OIL 57442", "TRADER JOE'S #552",
                          "AMAZON MKTPL*2K4L91 BILL/WA", "PAYROLL DEPOSIT ACME",
                          "SQ *BLUE BOTTLE COFFEE #123 SAN FRANCISCO CA"};
  std::vector<std::string> out;
  out.reserve(kPayees);
  for (int i = 0; i < kPayees; ++i) {
    switch (i % 4) {
      case 0:
        out.push_back(fmt::format("{} {}", brands[i % 5], i));
        break;
      case 1:
        // Shop numbers run to twice the learned count, so about half name a learned shop: i = 5
        // gives SHOP5, which was learned, and i = 1001 gives SHOP1001, which was not.
        out.push_back(fmt::format("VISA {} SHOP{} MARKET", i, i % (2 * kLearned)));
        break;
      case 2:
        out.push_back(fmt::format("ACH WITHDRAWAL UNKNOWN VENDOR {} LLC", i));
        break;
      default:
        out.push_back(fmt::format("CAFÉ MÜLLER Nº{} ZÜRICH", i));
        break;
    }
  }
  return out;
}

void BM_CategorizePayees(benchmark::State& state) {
  const RuleSet set = learned_set();
  const std::vector<std::string> list = payees();
  std::size_t filed = 0;
  for (auto _ : state) {
    // Reset for each pass, so the counter reports one pass over the list and not a sum over
    // iterations.
    filed = 0;
    for (std::size_t i = 0; i < list.size(); ++i)
      filed += set.categorize(list[i], i % 3 == 0 ? 2500 : -2500).has_value();
    benchmark::DoNotOptimize(filed);
  }
  state.counters["filed"] = static_cast<double>(filed);
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(list.size()));
}
BENCHMARK(BM_CategorizePayees)->Unit(benchmark::kMillisecond);

void BM_MerchantKeys(benchmark::State& state) {
  const std::vector<std::string> list = payees();
  for (auto _ : state) {
    for (const std::string& p : list)
      benchmark::DoNotOptimize(fin_ledger::normalize::merchant_key(p));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(list.size()));
}
BENCHMARK(BM_MerchantKeys)->Unit(benchmark::kMillisecond);

void BM_LearnOneThousand(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(learned_set());
}
BENCHMARK(BM_LearnOneThousand)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

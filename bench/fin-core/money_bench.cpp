// Reading statement amounts and showing them.
#include <benchmark/benchmark.h>

#include <array>
#include <string_view>

#include "fin_core/money.hpp"

namespace {

using fin_core::money::Money;

// Plain, grouped, parenthesised, signed and CR/DR texts stand side by side, so the timing covers a
// mix of spellings rather than one.
constexpr std::array<std::string_view, 8> kAmounts = {
    "12.34", "(1,234.56)", "-$98,765.43", "$0.99", "100.00 CR", "5 DR", "1,000,000", "-0.01"};

void BM_MoneyParse(benchmark::State& state) {
  std::size_t i = 0;
  for (auto _ : state) {
    // Taking the texts in turn makes the reported time an average over all eight.
    auto parsed = Money::parse(kAmounts[i++ % kAmounts.size()]);
    benchmark::DoNotOptimize(parsed);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MoneyParse);

void BM_MoneyToString(benchmark::State& state) {
  // Zero, a negative and an eighteen-digit value, so texts of very different lengths share the
  // average.
  const std::array<Money, 4> amounts = {Money(1234), Money(-123456789), Money(0),
                                        Money(922337203685477580)};
  std::size_t i = 0;
  for (auto _ : state) {
    auto text = amounts[i++ % amounts.size()].to_string();
    benchmark::DoNotOptimize(text);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MoneyToString);

}  // namespace

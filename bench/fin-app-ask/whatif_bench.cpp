// The what-if phrase rules over 10,000 questions of the kinds people ask, each with its own
// numbers and names; the target is under 20 µs a question.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "fin_app/ask/chat.hpp"
#include "fin_app/household/household.hpp"

namespace {

namespace chat = fin_app::chat;

std::vector<std::string> questions() {
  const char* shapes[] = {
      "what if I retire at {a}",
      "What if Sam retires at {a} and we spend ${k}k a year?",
      "spend ${n},000 a month",
      "what if the market crashes and we live to 95",
      "claim Social Security at 70 and retire at {a}",
      "move to North Carolina in {y}",
      "a bonus of ${k}k in {y}",
      "a {p}% raise for Sam",
      "a teachers pension of ${n},000 a month from {y}",
      "buy a house for ${k}k in {y}",
      "college costs ${k}k a year from {y} to {z}",
      "an inheritance of ${k}k in {y}",
      "sell the house for ${k}0k in {y} and relocate to tx",
      "volatile returns, spending declines as we age, plan up to age 100",
      "hello there, how are the books looking this month?",
  };
  std::vector<std::string> out;
  out.reserve(10'000);
  for (int i = 0; out.size() < 10'000; ++i) {
    // Shapes are taken in turn, so each of the 15 appears 666 or 667 times.
    std::string q = shapes[i % std::size(shapes)];
    const auto put = [&](std::string_view key, int value) {
      // Replaces every occurrence and leaves shapes without the key alone. It ends because the
      // digits put in never contain a key.
      for (auto at = q.find(key); at != std::string::npos; at = q.find(key))
        q.replace(at, key.size(), std::to_string(value));
    };
    // For i = 16 the second shape becomes "What if Sam retires at 66 and we spend $26k a year?".
    put("{a}", 50 + i % 20);
    put("{k}", 10 + i % 400);
    put("{n}", 1 + i % 9);
    put("{p}", 1 + i % 9);
    put("{y}", 2027 + i % 20);
    // Starts at 2048, past the highest {y} of 2046, so a college span never ends before it begins.
    put("{z}", 2048 + i % 10);
    out.push_back(std::move(q));
  }
  return out;
}

void RuleInterpreterPerQuestion(benchmark::State& state) {
  const auto all = questions();
  fin_app::household::Household household = fin_app::household::Household::sample();
  // Adds a second person by copying the first, then names one Sam, because two of the shapes ask
  // about Sam.
  household.people.push_back(household.people[0]);
  household.people[1].name = "Sam";
  const auto today = *fin_core::day::parse_day("2026-03-15");
  const chat::RuleInterpreter rules;
  std::size_t understood = 0;
  // One iteration covers all 10,000 questions, so the 20 µs target corresponds to 200 ms in the
  // time column.
  for (auto _ : state) {
    for (const std::string& q : all) {
      auto changes = rules.interpret(q, household, today);
      // A question counts as understood when it yields at least one change, whether or not the
      // change is the right one.
      understood += changes.empty() ? 0 : 1;
      benchmark::DoNotOptimize(changes);
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * all.size()));
  // Seconds a question, printed with an SI prefix ("12.3u" is 12.3 µs).
  state.counters["seconds_per_question"] =
      benchmark::Counter(static_cast<double>(state.iterations() * all.size()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["understood_share"] =
      static_cast<double>(understood) / static_cast<double>(state.iterations() * all.size());
}
BENCHMARK(RuleInterpreterPerQuestion)->Unit(benchmark::kMillisecond);

}  // namespace

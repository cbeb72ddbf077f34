// The estate report and the survivor outlook of a couple with two children, a home, 20 income
// streams and survivor settings, on a real store: both hold the application's lock for their
// whole run (targets: the report under 50 ms, the outlook's three 300-run plans and insurance
// searches under 0.5 s).
#include <benchmark/benchmark.h>

#include <string>

#include "bench_books.hpp"
#include "fin_app/goals/estate.hpp"
#include "fin_app/goals/survivor.hpp"
#include "fin_app/household/household_app.hpp"

namespace {

namespace hh = fin_app::household;
// The parsed day is dereferenced without a check, so the literal must stay a valid date.
const fin_core::day::Day kToday = *fin_core::day::parse_day("2026-03-15");

hh::Household couple() {
  hh::Household h;
  h.people = {hh::PersonRow{"ann", "Ann", "1972-04-02", 62, 2600000, std::nullopt},
              hh::PersonRow{"bob", "Bob", "1974-09-20", 64, 1800000, std::nullopt}};
  // Streams alternate between the two people by s % 2, ten each. Yearly amounts rise by 10000
  // cents a step, from 600000 for s = 0 to 790000 for s = 19, so no two streams are alike.
  for (int s = 0; s < 20; ++s) {
    hh::StreamRow row;
    row.id = "s" + std::to_string(s);
    row.label = "Income " + std::to_string(s);
    row.person = static_cast<std::uint64_t>(s % 2);
    row.annualCents = 600000 + s * 10000;
    row.contributionCents = 20000;
    h.streams.push_back(std::move(row));
  }
  h.filing = "married_joint";
  h.state = "NY";
  h.spendingCents = 16000000;
  h.cashCents = 3000000;
  h.taxableCents = 40000000;
  h.traditionalCents = 90000000;
  h.rothCents = 15000000;
  h.home = hh::HomeRow{80000000, 50000000, 30000000, 550, 22, std::nullopt, 600, 0, 0};
  h.children = {
      hh::ChildRow{"c1", "Cy", 2012, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 0, 0},
      hh::ChildRow{"c2", "Di", 2016, std::nullopt, "grandchild", std::nullopt, std::nullopt, 0, 0}};
  h.survivor = hh::SurvivorRow{true, 0, 70, std::nullopt, std::nullopt, std::nullopt, 0};
  // The estate row has to be assigned before the arrow on the next line can reach into it.
  h.estate = fin_app::estate::EstateRow{};
  h.estate->charity_bp = 500;
  return h;
}

// The books are built on the first call and then shared by both benchmarks. The call is an
// argument of measure, so the store is filled before measure starts.
bench_books::Books& books() {
  // The household is written as serialized text straight into the settings, without going through
  // hh::save.
  static bench_books::Books made(
      "marlow-bench-estate-",
      [](fin_db::Db& db) { return db.set_setting(hh::kSetting, couple().serialize()); }, kToday);
  return made;
}

void BM_EstateReport(benchmark::State& state) {
  bench_books::measure(
      state, books(), "heirs",
      [](fin_app::App& app, benchmark::State&) {
        return fin_app::estate::estate_report(app, std::nullopt);
      },
      [](const fin_app::estate::EstateView& v) { return v.report.heirs.size(); });
}
BENCHMARK(BM_EstateReport)->Unit(benchmark::kMillisecond);

void BM_SurvivorOutlook(benchmark::State& state) {
  bench_books::measure(
      state, books(), "insurance_dollars",
      [](fin_app::App& app, benchmark::State&) { return fin_app::survivor::survivor_outlook(app); },
      [](const fin_app::survivor::SurvivorOutlook& o) {
        // The outlook must hold at least two cases, as at(1) throws otherwise. Dividing by 100
        // turns the cents into the dollars that the counter is named for.
        return o.cases.at(1).insurance_needed_cents / 100;
      });
}
BENCHMARK(BM_SurvivorOutlook)->Unit(benchmark::kMillisecond);

}  // namespace

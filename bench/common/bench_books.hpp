// bench_books.hpp: the books of a benchmark: the store of bench_store.hpp with the application
// over it on a fixed day; and the loop that times one operation over them.
#pragma once
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "bench_store.hpp"
#include "fin_app/app.hpp"
#include "fin_core/clock.hpp"

namespace bench_books {

using bench_store::kKey;

// Members in this order: the application closes its store before the folder is removed.
struct Books {
  bench_store::Store store;
  const std::filesystem::path& dir = store.dir;
  std::optional<fin_app::App> app;
  std::string& error = store.error;  // why the books could not be made; empty when they were

  // `fill` and `kept` as for the store.
  template <class Fill>
  Books(std::string_view prefix, Fill fill, fin_core::day::Day today,
        const std::optional<std::filesystem::path>& kept = std::nullopt)
      : store(prefix, fill, kept) {
    if (error.empty())
      app.emplace(std::move(*store.db), std::make_shared<fin_core::FixedClock>(today));
  }
};

// Runs `step(app, state)` (answering a Result) once per iteration; `counted` turns its value into
// the figure reported as `what`.
template <class Step, class Count>
void measure(benchmark::State& state, Books& books, const char* what, Step step, Count counted) {
  if (!books.error.empty()) {
    state.SkipWithError(books.error.c_str());
    return;
  }
  double figure = 0;
  for (auto _ : state) {
    auto r = step(*books.app, state);
    if (!r) {
      state.SkipWithError(r.error().text().c_str());
      return;
    }
    figure = static_cast<double>(counted(*r));
    benchmark::DoNotOptimize(r);
  }
  state.counters[what] = figure;
}

}  // namespace bench_books

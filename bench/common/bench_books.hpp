// bench_books.hpp: the books of a benchmark: a store in a fresh temporary folder, filled once by
// the benchmark's own SQL, with the application over it on a fixed day; and the loop that times
// one operation over them.
#pragma once
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "fin_app/app.hpp"
#include "fin_core/clock.hpp"

namespace bench_books {

inline constexpr std::string_view kKey =
    "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";

struct Books {
  std::filesystem::path dir;
  std::optional<fin_app::App> app;
  std::string error;  // why the books could not be made; empty when they were

  // `fill` takes the new store and answers tl::expected<void, fin_db::DbError>.
  template <class Fill>
  Books(std::string_view prefix, Fill fill, fin_core::day::Day today) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      error = "no temporary folder";
      return;
    }
    dir = pattern;
    auto opened = fin_db::Db::open_encrypted(dir / "marlow.db", kKey);
    if (!opened) {
      error = opened.error().text();
      return;
    }
    if (auto r = fill(*opened); !r) {
      error = r.error().text();
      return;
    }
    app.emplace(std::move(*opened), std::make_shared<fin_core::FixedClock>(today));
  }
  ~Books() {
    app.reset();
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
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

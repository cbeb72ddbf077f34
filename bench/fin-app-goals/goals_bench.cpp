// The mortgage payments of the last year on books of 1,000,000 lines over ten years (the plan
// check asks for it while it holds the books' lock), and the Goals page's rows for 30 goals drawn
// from 200 accounts. MARLOW_BENCH_LINES sets a smaller store for a quick run.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <stdexcept>

#include <fmt/format.h>

#include "fin_app/debts.hpp"
#include "fin_app/goals.hpp"
#include "fin_core/clock.hpp"
#include "fin_core/day.hpp"
#include "fin_core/testing/temp_folder.hpp"
#include "fin_db/accounts.hpp"
#include "fin_db/import.hpp"

namespace {

using fin_core::day::Day;

constexpr std::string_view kKey =
    "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
const Day kFirst = *fin_core::day::parse_day("2016-01-01");
const Day kToday = *fin_core::day::parse_day("2026-01-15");

int large_lines() {
  if (const char* text = std::getenv("MARLOW_BENCH_LINES")) return std::max(1000, std::atoi(text));
  return 1'000'000;
}

struct Books {
  Books() {
    auto db = fin_db::Db::open_encrypted(folder.path() / "marlow.db", kKey);
    if (!db) throw std::runtime_error(db.error().text());
    app.emplace(std::move(*db), std::make_shared<fin_core::FixedClock>(kToday));
  }
  std::int64_t account(const std::string& name, std::string_view kind) {
    const auto id =
        fin_db::accounts::add_account(app->db(), name, kind, std::nullopt, std::nullopt);
    if (!id) throw std::runtime_error(id.error().text());
    return id->value;
  }
  void lines(std::int64_t account, int count, int payees) {
    std::vector<fin_db::ledger::NewTxn> rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i) {
      const bool mortgage = i % 40 == 0;
      // In date order over ten years, as books fill month by month.
      const auto day = kFirst + std::chrono::days(static_cast<std::int64_t>(i) * 3650 / count);
      rows.push_back({fin_db::ledger::AccountId{account}, day,
                      mortgage ? -180'000 : (i % 7 == 0 ? 250'000 : -(100 + i % 9000)),
                      mortgage ? "FIRST MORTGAGE CO" : fmt::format("PAYEE {} MARKET", i % payees),
                      "", i % 3 == 0 ? std::optional<std::string>("Groceries") : std::nullopt,
                      std::nullopt});
    }
    if (!fin_db::imports::import_batch(app->db(), rows))
      throw std::runtime_error("could not fill the books");
  }
  fin_core::testing::TempFolder folder;
  std::optional<fin_app::App> app;
};

void BM_MortgagePaidInYear(benchmark::State& state) {
  Books books;
  books.lines(books.account("Checking", "checking"), large_lines(), 400);
  std::int64_t paid = 0;
  for (auto _ : state) {
    const auto r = fin_app::debts::mortgage_paid_in_year(*books.app);
    if (!r) return state.SkipWithError(r.error().text().c_str());
    paid = *r;
  }
  state.counters["paid_dollars"] = static_cast<double>(paid / 100);
}
BENCHMARK(BM_MortgagePaidInYear)->Unit(benchmark::kMillisecond);

void BM_GoalsOver200Accounts(benchmark::State& state) {
  Books books;
  std::vector<std::int64_t> ids;
  for (int a = 0; a < 200; ++a) {
    ids.push_back(books.account(fmt::format("Savings {}", a), "savings"));
    books.lines(ids.back(), 50, 20);
  }
  for (int g = 0; g < 30; ++g) {
    fin_app::goals::Goal goal{
        "", fmt::format("Goal {}", g), 5'000'000, 0, fmt::format("20{}-06-30", 27 + g % 10), {}};
    for (int l = 0; l < 10; ++l)
      goal.links.push_back({ids[(g * 7 + l) % ids.size()],
                            l % 2 == 0 ? std::optional<std::int64_t>(10'000) : std::nullopt});
    if (auto r = fin_app::goals::set_goal(*books.app, goal); !r)
      return state.SkipWithError(r.error().text().c_str());
  }
  std::size_t rows = 0;
  for (auto _ : state) {
    const auto r = fin_app::goals::goals(*books.app);
    if (!r) return state.SkipWithError(r.error().text().c_str());
    rows = r->size();
  }
  state.counters["goals"] = static_cast<double>(rows);
}
BENCHMARK(BM_GoalsOver200Accounts)->Unit(benchmark::kMillisecond);

}  // namespace

// The household: reading, giving ids to and building the engine's input of a full household
// (4 people, 20 streams with 30 changes each, 40 purchases, 20 loans); and over a store of
// 1,000,000 lines in four accounts, the owner lookup, an account's owner change with a closed
// month, and a year of mine, yours and ours.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "bench_books.hpp"
#include "db_impl.hpp"
#include "fin_app/books/close.hpp"
#include "fin_app/household/household_app.hpp"
#include "fin_app/household/mine_yours.hpp"
#include "fin_app/household/owners.hpp"
#include "fin_core/clock.hpp"
#include "statement.hpp"

namespace {

namespace fs = std::filesystem;
namespace hh = fin_app::household;
using fin_core::day::Day;

constexpr int kLines = 1'000'000;
const Day kFirst = *fin_core::day::parse_day("2017-01-01");
const Day kToday = *fin_core::day::parse_day("2026-12-15");
// The lines are spread over this many days from kFirst, about 275 lines a day.
constexpr int kDays = 3640;

hh::Household full() {
  hh::Household h;
  for (int i = 0; i < 4; ++i)
    h.people.push_back(hh::PersonRow{"", "Person " + std::to_string(i),
                                     "1980-0" + std::to_string(i + 1) + "-15", 65, 2000000,
                                     std::nullopt});
  // Five streams go to each of the four people. The person is an index into h.people, so anything
  // that shortens that list must also bring these numbers back into range.
  for (int s = 0; s < 20; ++s) {
    hh::StreamRow row;
    row.label = "Pay " + std::to_string(s);
    row.person = static_cast<std::uint64_t>(s % 4);
    row.annualCents = 5000000 + s * 1000;
    row.contributionCents = 100000;
    row.growthBp = 200;
    // One change a year from 2027 to 2056 for each stream, 600 changes in all.
    for (int c = 0; c < 30; ++c)
      row.changes.push_back(hh::ChangeRow{2027 + c, std::nullopt, 100, std::nullopt, ""});
    h.streams.push_back(std::move(row));
  }
  for (int r = 0; r < 40; ++r)
    h.replacements.push_back(hh::ReplacementRow{"", "Thing " + std::to_string(r), 100000,
                                                1 + r % 10, std::nullopt, std::nullopt, 100,
                                                false});
  for (int l = 0; l < 20; ++l) {
    hh::StudentLoanRow loan;
    loan.name = "Loan " + std::to_string(l);
    loan.person = static_cast<std::uint64_t>(l % 4);
    loan.balanceCents = 3000000;
    loan.plan = l % 2 == 0 ? "standard" : "ibr";
    h.studentLoans.push_back(std::move(loan));
  }
  h.filing = "married_joint";
  h.state = "TX";
  h.spendingCents = 9000000;
  h.cashCents = h.taxableCents = h.traditionalCents = h.rothCents = 10000000;
  return h;
}

// The text is serialized once, outside the loop, and parsed again in each iteration, so give_ids
// always starts from a household without the ids of the round before. The counter n runs on across
// iterations, so no id is handed out twice in a run.
void BM_ReadGiveIdsAndBuildInput(benchmark::State& state) {
  const std::string text = full().serialize();
  int n = 0;
  for (auto _ : state) {
    auto h = hh::Household::from_json(text);
    hh::give_ids(*h, nullptr, [&] { return "id" + std::to_string(++n); });
    auto input = h->plan_input(kToday);
    if (!input) state.SkipWithError(input.error().c_str());
    benchmark::DoNotOptimize(input);
  }
}
BENCHMARK(BM_ReadGiveIdsAndBuildInput)->Unit(benchmark::kMillisecond);

// The base constructor fills the store through raw SQL. The body then uses the app to save the
// household and close the month, which needs the lines in place first. A failure is left in error,
// which the benchmarks on this store test before they touch app.
struct Store : bench_books::Books {
  Store() : Books("fin-app-household-bench-", &fill, kToday) {
    if (!error.empty()) return;
    hh::Household couple = full();
    // Only two people stay, so the person numbers of streams and loans are reduced to match: 2
    // becomes 0 and 3 becomes 1. Without that they would point past the end of people.
    couple.people.resize(2);
    // These ids must equal the owner texts that fill writes to the accounts and the one that the
    // owner benchmark sets.
    couple.people[0].id = "ann";
    couple.people[1].id = "bob";
    for (auto& s : couple.streams) s.person %= 2;
    for (auto& l : couple.studentLoans) l.person %= 2;
    if (auto r = hh::save(*app, couple); !r) error = r.error().text();
    // This is the month for which fill gives each line of account 4 an owner of its own. Change
    // the two together.
    if (auto r = fin_app::close::close_month(*app, "2017-01"); !r) error = r.error().text();
  }
  static tl::expected<void, fin_db::DbError> fill(fin_db::Db& db) {
    using fin_db::detail::Statement;
    sqlite3* conn = fin_db::detail::DbAccess::conn(db);
    // One transaction spans all the inserts. SQLite would otherwise commit after each statement,
    // which is far slower for a million rows.
    auto tx = fin_db::detail::Transaction::begin(conn);
    if (!tx) return tl::unexpected(tx.error());
    auto account = Statement::prepare(conn,
                                      "INSERT INTO account(id, name, kind, side, owner) VALUES "
                                      "(?1, ?2, 'checking', 'personal', ?3)");
    auto line = Statement::prepare(conn,
                                   "INSERT INTO txn(account_id, day, week_key, month_key, "
                                   "quarter_key, year_key, cents, payee, "
                                   "dedupe_key, owner) VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10)");
    if (!account || !line) return tl::unexpected(fin_db::DbError::sqlite("prepare failed"));
    // Accounts 1 and 2 belong to ann and bob, 3 and 4 to nobody. The null pointers are turned into
    // nullopt below, because a string_view must not be built from a null pointer.
    const char* owners[] = {"ann", "bob", nullptr, nullptr};
    for (int a = 1; a <= 4; ++a) {
      const std::optional<std::string_view> owner =
          owners[a - 1] ? std::optional<std::string_view>(owners[a - 1]) : std::nullopt;
      if (auto r = account->bind(a, "Account " + std::to_string(a), owner).run(); !r)
        return tl::unexpected(r.error());
    }
    for (int i = 0; i < kLines; ++i) {
      // The multiplication is done in long long, as i * kDays passes the range of a 32-bit int
      // well before the last line.
      const Day d = kFirst + std::chrono::days(static_cast<long long>(i) * kDays / kLines);
      // The period keys are derived from the same day as the day column, so the two agree in each
      // row.
      const auto keys = fin_db::ledger::PeriodKeys::of(d);
      // Account 4's lines in the closed month all have owners of their own: the change is allowed.
      const int a = 1 + i % 4;
      // A line is joint when i is a multiple of 7, or when it is a January 2017 line of account 4:
      // i = 3 falls in account 4 on the first day and is joint, while i = 1 falls in account 2 and
      // has no owner of its own. The last line caught by the second rule is i = 8515, on 31
      // January.
      const std::optional<std::string_view> own =
          i % 7 == 0 ||
                  (a == 4 && fin_core::day::year_of(d) == 2017 && fin_core::day::month_of(d) == 1)
              ? std::optional<std::string_view>("joint")
              : std::nullopt;
      // The key is "k" and the line number, so no two lines share one.
      if (auto r = line->bind(a, fin_core::day::format_day(d), keys.week, keys.month, keys.quarter,
                              keys.year, i % 9 == 0 ? 250000 : -(1000 + i % 5000),
                              "Payee " + std::to_string(i % 300), "k" + std::to_string(i), own)
                       .run();
          !r)
        return tl::unexpected(r.error());
    }
    return tx->commit();
  }
};

// Built on first use and shared by the three benchmarks below, so owner changes made by one remain
// for those that run after it.
Store& store() {
  static Store s;
  return s;
}

void BM_Owners(benchmark::State& state) {
  Store& s = store();
  if (!s.error.empty()) return state.SkipWithError(s.error.c_str());
  for (auto _ : state) benchmark::DoNotOptimize(fin_app::owners::view(*s.app));
}
BENCHMARK(BM_Owners)->Unit(benchmark::kMillisecond);

void BM_SetAccountOwnerWithAClosedMonth(benchmark::State& state) {
  Store& s = store();
  if (!s.error.empty()) return state.SkipWithError(s.error.c_str());
  // The owner alternates so that each iteration asks for a different one from the iteration
  // before, rather than repeating a value already set.
  bool ann = true;
  for (auto _ : state) {
    auto r = fin_app::owners::set_account_owner(*s.app, 4, ann ? "ann" : "joint");
    if (!r) return state.SkipWithError(r.error().text().c_str());
    ann = !ann;
  }
}
BENCHMARK(BM_SetAccountOwnerWithAClosedMonth)->Unit(benchmark::kMillisecond);

void BM_MineYoursOursForAYear(benchmark::State& state) {
  Store& s = store();
  if (!s.error.empty()) return state.SkipWithError(s.error.c_str());
  for (auto _ : state) {
    // The year lies wholly inside the filled days and covers about 100,000 of the lines.
    auto r = fin_app::mine_yours::report(*s.app, "2025-01-01", "2025-12-31");
    if (!r) return state.SkipWithError(r.error().text().c_str());
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_MineYoursOursForAYear)->Unit(benchmark::kMillisecond);

}  // namespace

// The transactions page and the smart rules over a store of 1,000,000 lines: ten years of eight
// accounts, 200 merchants, with notes and tags, shown names, split, hidden and netted lines in
// realistic shares. The store is built once per run (it takes a while: every trigger runs for
// every line).
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "bench_books.hpp"
#include "db_impl.hpp"
#include "fin_app/app.hpp"
#include "fin_app/books/smart_rules.hpp"
#include "fin_app/books/transactions.hpp"
#include "fin_core/clock.hpp"
#include "fin_core/day.hpp"
#include "statement.hpp"

namespace {

using fin_core::day::Day;
using fin_ledger::smart_rules::SmartRule;

constexpr int kLines = 1'000'000;
constexpr int kAccounts = 8;
constexpr int kMerchants = 200;
constexpr int kRules = 100;  // one for each of the first 100 merchants
const Day kFirst = *fin_core::day::parse_day("2017-01-01");
constexpr int kDays = 3652;

// "shopaa", "shopab", ...: merchant names without digits, so no name begins another.
std::string merchant(int k) {
  return std::string("shop") + static_cast<char>('a' + k / 26) + static_cast<char>('a' + k % 26);
}
std::string payee(int k) {
  return merchant(k) + " market";
}
std::string category(int k) {
  return "Category " + merchant(k);
}

struct Store {
  // Rules that file each of the first 100 merchants; most lines already carry what they give.
  static std::vector<SmartRule> rules() {
    std::vector<SmartRule> out;
    for (int k = 0; k < kRules; ++k) {
      SmartRule r;
      r.id = k + 1;
      r.name = merchant(k);
      r.when.merchant = fin_ledger::smart_rules::MerchantCondition{
          fin_ledger::smart_rules::TextMatch::StartsWith, payee(k)};
      r.then.category = category(k);
      if (k % 10 == 0) r.then.add_tags = {"groceries"};
      out.push_back(std::move(r));
    }
    return out;
  }

  static tl::expected<void, fin_db::DbError> fill(fin_db::Db& db) {
    using fin_db::detail::Statement;
    sqlite3* conn = fin_db::detail::DbAccess::conn(db);
    auto tx = fin_db::detail::Transaction::begin(conn);
    if (!tx) return tl::unexpected(tx.error());
    auto account = Statement::prepare(
        conn, "INSERT INTO account(id, name, kind, side) VALUES (?1, ?2, 'checking', ?3)");
    auto cat =
        Statement::prepare(conn, "INSERT INTO category(id, name, kind) VALUES (?1, ?2, 'expense')");
    auto line = Statement::prepare(
        conn,
        "INSERT INTO txn(account_id, day, week_key, month_key, quarter_key, year_key, "
        "cents, payee, category_id, dedupe_key, hidden, netted, note, tags, merchant) "
        "VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,?15)");
    auto part =
        Statement::prepare(conn, "INSERT INTO split(txn_id, category_id, cents) VALUES (?1,?2,?3)");
    if (!account || !cat || !line || !part)
      return tl::unexpected(fin_db::DbError::sqlite("prepare failed"));
    for (int a = 1; a <= kAccounts; ++a) {
      if (auto r = account->bind(a, "Account " + std::to_string(a), a > 6 ? "business" : "personal")
                       .run();
          !r)
        return tl::unexpected(r.error());
    }
    for (int k = 0; k < kMerchants; ++k) {
      if (auto r = cat->bind(k + 1, category(k)).run(); !r) return tl::unexpected(r.error());
    }
    std::mt19937_64 rng(42);
    std::uniform_int_distribution<int> pct(0, 99);
    std::uniform_int_distribution<std::int64_t> amount(100, 50000);
    std::uniform_int_distribution<int> who(0, kMerchants - 1);
    std::uniform_int_distribution<int> acct(1, kAccounts);
    for (int i = 0; i < kLines; ++i) {
      const Day d = kFirst + std::chrono::days(static_cast<long long>(i) * kDays / kLines);
      const auto keys = fin_db::ledger::PeriodKeys::of(d);
      const int k = who(rng);
      const std::int64_t cents = pct(rng) < 8 ? amount(rng) * 4 : -amount(rng);
      // A hundredth uncategorised: the rules' work on a first run.
      std::optional<int> category_id;
      if (pct(rng) >= 1) category_id = k + 1;
      const bool extras = pct(rng) < 5;
      const std::string tags = extras && k % 10 == 0 ? "groceries,weekly" : "";
      std::optional<std::string> shown;
      if (pct(rng) < 5) shown = "Shop " + std::to_string(k);
      auto r =
          line->bind(acct(rng), fin_core::day::format_day(d), keys.week, keys.month, keys.quarter,
                     keys.year, cents, payee(k), category_id, "b|" + std::to_string(i),
                     pct(rng) < 1, pct(rng) < 1, extras ? "kept" : "", tags, shown)
              .run();
      if (!r) return tl::unexpected(r.error());
      if (pct(rng) < 2) {
        const std::int64_t id = sqlite3_last_insert_rowid(conn);
        const std::int64_t first = cents / 3;
        if (auto p = part->bind(id, k + 1, first).run(); !p) return tl::unexpected(p.error());
        if (auto p = part->bind(id, (k + 1) % kMerchants + 1, cents - first).run(); !p)
          return tl::unexpected(p.error());
      }
    }
    return tx->commit();
  }
};

bench_books::Books& books() {
  static bench_books::Books b("fin-app-txns-bench-", &Store::fill,
                              kFirst + std::chrono::days(kDays));
  static const bool ruled = [] {
    if (!b.error.empty()) return false;
    auto r = b.app->db().set_setting("smart_rules",
                                     fin_ledger::smart_rules::write_rules(Store::rules()));
    if (!r) b.error = r.error().text();
    return true;
  }();
  (void)ruled;
  return b;
}

template <class Step, class Count>
void measure(benchmark::State& state, const char* what, Step step, Count counted) {
  bench_books::measure(state, books(), what, step, counted);
}

void list_newest(benchmark::State& state, std::string_view first, std::string_view last,
                 bool uncategorized) {
  measure(
      state, "rows",
      [from = *fin_core::day::parse_day(first), to = *fin_core::day::parse_day(last),
       uncategorized](fin_app::App& app, benchmark::State&) {
        return fin_app::transactions::list(app, from, to, uncategorized);
      },
      [](const auto& rows) { return rows.size(); });
}

// The newest 500 rows of the last year, of the whole ten years, and of its uncategorised lines.
void BM_ListNewest500OfAYear(benchmark::State& state) {
  list_newest(state, "2026-01-01", "2026-12-31", false);
}
void BM_ListNewest500OfTenYears(benchmark::State& state) {
  list_newest(state, "2017-01-01", "2026-12-31", false);
}
void BM_ListNewest500Uncategorized(benchmark::State& state) {
  list_newest(state, "2017-01-01", "2026-12-31", true);
}

// The 100 rules over the whole ledger, as after an import: every line counts as new. The first
// run files the uncategorised hundredth and tags lines (BM_..._FirstRun, registered first);
// later runs find nothing to change (BM_..._NothingLeft): the first of them looks again at the
// lines the first run changed, the later ones only at the lines written since the run before
// (none, or one in .../OneLineEdited).
// `edit` (untimed, before each run): SQL of the two edits a run follows in turn, or none.
void apply_rules(benchmark::State& state, std::array<const char*, 2> edit = {}) {
  std::size_t runs = 0;
  measure(
      state, "changed",
      [&](fin_app::App& app, benchmark::State& st) {
        st.PauseTiming();
        auto reset = app.db().set_setting("smart_rules_last_id", "0");
        if (const char* sql = edit[runs++ % 2]; reset && sql != nullptr)
          reset = fin_db::detail::exec(fin_db::detail::DbAccess::conn(app.db()), sql);
        st.ResumeTiming();
        if (!reset)
          return fin_app::Result<std::uint64_t>(
              tl::unexpected(fin_app::store_error(reset.error())));
        return fin_app::smart_rules::apply_smart_rules_to_new(app);
      },
      [](std::uint64_t n) { return n; });
}

void BM_Apply100SmartRules_FirstRun(benchmark::State& state) {
  apply_rules(state);
}
void BM_Apply100SmartRules_NothingLeft(benchmark::State& state) {
  apply_rules(state);
}
void BM_Apply100SmartRules_OneLineEdited(benchmark::State& state) {
  apply_rules(state, {"UPDATE txn SET memo = 'edited' WHERE id = 500000",
                      "UPDATE txn SET memo = '' WHERE id = 500000"});
}

// The preview of one rule: the lines its merchant can name, and the rule matched against those.
// The first (registered first) reads every line's payee; later ones only the lines written since.
void BM_PreviewOneSmartRule(benchmark::State& state) {
  const SmartRule rule = Store::rules().front();
  measure(
      state, "wouldChange",
      [&](fin_app::App& app, benchmark::State&) {
        return fin_app::smart_rules::preview_smart_rule(app, rule);
      },
      [](const auto& preview) { return preview.would_change; });
}

BENCHMARK(BM_ListNewest500OfAYear)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListNewest500OfTenYears)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListNewest500Uncategorized)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Apply100SmartRules_FirstRun)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Apply100SmartRules_NothingLeft)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Name("BM_Apply100SmartRules_NothingLeft/after_the_first_run");
BENCHMARK(BM_Apply100SmartRules_NothingLeft)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Name("BM_Apply100SmartRules_NothingLeft/again");
BENCHMARK(BM_Apply100SmartRules_OneLineEdited)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PreviewOneSmartRule)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Name("BM_PreviewOneSmartRule/first");
BENCHMARK(BM_PreviewOneSmartRule)
    ->Unit(benchmark::kMillisecond)
    ->Name("BM_PreviewOneSmartRule/again");

}  // namespace

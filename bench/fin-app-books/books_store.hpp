// books_store.hpp: the books of the fin-app-books benchmarks, of a given number of lines: ten
// accounts (one an investment account) over ten years, with a few per cent refunds and transfer
// pairs, and 200 bills. Each store is built once per run (it takes a while: every trigger runs
// for every line); MARLOW_BENCH_KEEP_STORE names a folder where each built store is kept, so
// that a later run copies it instead of building it again.
#pragma once
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include <fmt/format.h>

#include "bench_books.hpp"
#include "bench_lines.hpp"
#include "fin_app/app.hpp"
#include "fin_core/day.hpp"
#include "fin_db/documents.hpp"

namespace books_store {

using fin_core::day::Day;

constexpr int kAccounts = 10;
constexpr int kMerchants = 300;
constexpr int kBills = 200;
inline const Day kFirst = *fin_core::day::parse_day("2016-01-01");
constexpr int kDays = 3652;
inline const Day kToday = kFirst + std::chrono::days(kDays);

inline std::string merchant(int k) {
  return fmt::format("shop{}{} market", static_cast<char>('a' + k / 26 % 26),
                     static_cast<char>('a' + k % 26));
}

// The kept copy of a store of this size, when a folder for it is named.
inline std::optional<std::filesystem::path> kept(int lines) {
  const char* folder = std::getenv("MARLOW_BENCH_KEEP_STORE");
  if (folder == nullptr || *folder == '\0') return std::nullopt;
  return std::filesystem::path(folder) / fmt::format("books-{}.db", lines);
}

struct Store : bench_books::Books {
  explicit Store(int lines)
      : Books(
            "fin-app-books-bench-", [lines](fin_db::Db& db) { return fill(db, lines); }, kToday,
            kept(lines)) {
    if (!error.empty()) return;
    const auto budgets = R"({"monthly":{"*":500000,"Category 1":20000,"Category 2":30000},)"
                         R"("rollover":["*","Category 1"]})";
    if (auto r = app->db().set_setting("budgets", budgets); !r) error = r.error().text();
  }

  static tl::expected<void, fin_db::DbError> fill(fin_db::Db& db, int count) {
    MARLOW_ASSIGN_OR_RETURN(auto writer, bench_lines::Writer::begin(db));
    for (int a = 1; a <= kAccounts; ++a)
      MARLOW_TRY(writer.account(a, fmt::format("Account {}", a),
                                a == kAccounts ? "investment" : "checking"));
    for (int k = 0; k < kMerchants; ++k)
      MARLOW_TRY(writer.category(k + 1, fmt::format("Category {}", k)));
    std::mt19937_64 rng(42);
    std::uniform_int_distribution<int> pct(0, 99);
    std::uniform_int_distribution<std::int64_t> amount(100, 50000);
    std::uniform_int_distribution<int> who(0, kMerchants - 1);
    std::uniform_int_distribution<int> acct(1, kAccounts);
    int n = 0;
    const auto add = [&](int a, Day d, std::int64_t cents, const std::string& payee,
                         std::optional<std::int64_t> category) {
      ++n;
      return writer.line({a, d, cents, payee, category, fmt::format("b|{}", n), std::nullopt});
    };
    while (n < count) {
      const Day d = kFirst + std::chrono::days(static_cast<long long>(n) * kDays / count);
      const int k = who(rng);
      const int a = acct(rng);
      const int shape = pct(rng);
      const std::int64_t cents = amount(rng);
      tl::expected<void, fin_db::DbError> r;
      if (shape < 3) {  // a purchase with a partial refund a few days later
        r = add(a, d, -cents, merchant(k), k + 1);
        if (r) r = add(a, d + std::chrono::days(5), cents / 2, merchant(k), std::nullopt);
      } else if (shape < 6) {  // money moved between two own accounts
        const int b = a % kAccounts + 1;
        r = add(a, d, -cents, "ONLINE TRANSFER TO SAVINGS", std::nullopt);
        if (r)
          r = add(b, d + std::chrono::days(1), cents, "ONLINE TRANSFER FROM CHECKING",
                  std::nullopt);
      } else if (shape < 8) {  // pay
        r = add(a, d, 400000, "ACME PAYROLL", std::nullopt);
      } else {
        r = add(a, d, -cents, merchant(k), k + 1);
      }
      if (!r) return tl::unexpected(r.error());
    }
    for (int b = 0; b < kBills; ++b) {
      const Day statement = kToday - std::chrono::days(30 * (b % 60) + 20);
      const std::string text =
          fmt::format("{}\nAmount Due ${}.00\nStatement Date {}\nDue Date {}",
                      merchant(b % kMerchants), 100 + b, fin_core::day::format_day(statement),
                      fin_core::day::format_day(statement + std::chrono::days(20)));
      auto doc = fin_db::documents::add_document(db, fmt::format("bill {}.pdf", b), "Bill", 2026,
                                                 "2026-01-01", 1, "{}", text, "x");
      if (!doc) return tl::unexpected(doc.error());
    }
    return writer.commit();
  }
};

inline Store& store(int lines) {
  static std::map<int, std::unique_ptr<Store>> made;
  auto& s = made[lines];
  if (!s) s = std::make_unique<Store>(lines);
  return *s;
}

}  // namespace books_store

// books_fixture.hpp: the application fixture with statement lines, so lines are not all entered
// by hand, and the day and month-close steps the transaction features need.
#pragma once
#include <algorithm>
#include <string>
#include <vector>

#include "app_fixture.hpp"
#include "fin_app/books/close.hpp"
#include "fin_db/import.hpp"
#include "fin_db/lines.hpp"

namespace books_test {

using fin_app::testing::day;
using fin_core::day::Day;

// The text of a result: its error's, or "ok".
template <class T>
std::string error_of(const fin_app::Result<T>& r) {
  return r ? "ok" : r.error().text();
}

// One statement line to add.
struct Line {
  std::int64_t account = 0;
  std::string day;
  std::int64_t cents = 0;
  std::string payee;
  std::optional<std::string> category;
};

class Books : public fin_app::testing::AppTest {
 protected:
  void SetUp() override {
    clock->set(day("2026-06-15"));
    AppTest::SetUp();
  }

  void set_today(std::string_view text) { clock->set(day(text)); }

  // Imports the lines as one statement batch; their new ids, in the order given.
  std::vector<std::int64_t> add(const std::vector<Line>& lines) {
    std::vector<fin_db::ledger::NewTxn> rows;
    for (const auto& l : lines) {
      rows.push_back({fin_db::ledger::AccountId{l.account}, day(l.day), l.cents, l.payee, "",
                      l.category, std::nullopt});
    }
    const std::int64_t before = highest_id();
    auto imported = fin_db::imports::import_batch(db(), rows);
    EXPECT_TRUE(imported) << imported.error().text();
    // Ids grow in insertion order, which is the order of the rows.
    std::vector<std::int64_t> ids;
    for (const auto& t : all_lines())
      if (t.id > before) ids.push_back(t.id);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids.size(), lines.size());
    return ids;
  }

  std::int64_t add(const Line& line) {
    const auto ids = add(std::vector<Line>{line});
    return ids.empty() ? 0 : ids.front();
  }

  std::vector<fin_db::ledger::Txn> all_lines() {
    auto lines = fin_db::lines::txns_between(db(), day("1900-01-01"), day("2200-01-01"));
    EXPECT_TRUE(lines) << lines.error().text();
    return lines.value_or(std::vector<fin_db::ledger::Txn>{});
  }

  std::int64_t highest_id() {
    std::int64_t top = 0;
    for (const auto& t : all_lines()) top = std::max(top, t.id);
    return top;
  }

  fin_db::ledger::Txn get(std::int64_t id) {
    auto t = fin_db::lines::get_txn(db(), id);
    EXPECT_TRUE(t) << t.error().text();
    return t.value_or(fin_db::ledger::Txn{});
  }

  std::optional<std::string> category_of(std::int64_t id) { return get(id).category; }

  // Closes a finished month through the operation, as the Close page does.
  void close(std::string_view month) {
    auto closed = fin_app::close::close_month(*app, month);
    ASSERT_TRUE(closed) << closed.error().text();
  }
};

}  // namespace books_test

// lines_fixture.hpp: lines as statements, hand entry and the bank feed leave them, written
// straight into a store, for the tests of the import, the bank feed and the trash.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fin_db/bank.hpp"
#include "fin_db/ledger.hpp"
#include "ledger_fixture.hpp"

namespace fin_db::testing {

// A line to write, with defaults for what a case leaves out: Line(a).day("2026-03-06").key("k").
class Line {
 public:
  explicit Line(std::int64_t account_id) : account_(account_id) {}
  Line& day(std::string_view v) {
    day_ = v;
    return *this;
  }
  Line& cents(std::int64_t v) {
    cents_ = v;
    return *this;
  }
  Line& payee(std::string_view v) {
    payee_ = v;
    return *this;
  }
  Line& key(std::optional<std::string_view> v) {
    key_ = v;
    return *this;
  }
  Line& external(std::optional<std::string_view> v) {
    external_ = v;
    return *this;
  }
  Line& pending(bool v) {
    pending_ = v;
    return *this;
  }
  Line& account(std::int64_t v) {
    account_ = v;
    return *this;
  }

 private:
  friend class LinesTest;  // writes the line
  std::int64_t account_;
  std::string_view day_ = "2026-03-05";
  std::int64_t cents_ = -1500;
  std::string_view payee_ = "COFFEE";
  std::optional<std::string_view> key_;       // dedupe_key
  std::optional<std::string_view> external_;  // bank-feed id
  bool pending_ = false;
};

class LinesTest : public LedgerTest {
 protected:
  // Writes the line with its period keys; its id.
  std::int64_t put(const Line& l) {
    const auto keys = ledger::PeriodKeys::of(d(l.day_));
    auto n = detail::run(
        raw(),
        "INSERT INTO txn(account_id, day, week_key, month_key, quarter_key, year_key, cents, "
        "payee, dedupe_key, external_id, pending) VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11)",
        l.account_, l.day_, keys.week, keys.month, keys.quarter, keys.year, l.cents_, l.payee_,
        l.key_, l.external_, l.pending_);
    EXPECT_TRUE(n && *n == 1) << (n ? "ignored" : n.error().text());
    return last_id();
  }

  static ledger::NewTxn row(std::int64_t account, std::string_view day, std::int64_t cents,
                            std::string_view payee = "COFFEE", std::string_view memo = "") {
    return {ledger::AccountId{account}, d(day), cents, std::string(payee),
            std::string(memo),          {},     {}};
  }

  // One cell of one line ("SELECT <column> FROM txn WHERE id = <id>").
  std::string cell(std::int64_t id, std::string_view column) {
    return q("SELECT " + std::string(column) + " FROM txn WHERE id = " + std::to_string(id));
  }
  std::string count(std::string_view table_and_where) {
    return q("SELECT count(*) FROM " + std::string(table_and_where));
  }
};

}  // namespace fin_db::testing

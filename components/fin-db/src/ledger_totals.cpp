// ledger_totals.cpp: money totals per period, per category of one period, and per day.
//
// Every total counts by the same rules: a line without split parts counts as a whole unless it
// is filed under "Transfer", netted or hidden; a split line counts through its parts, each with
// its own category and amount and its line's day, period and refund flag. Money in is a positive
// amount on a line that is not a refund; everything else (refunds included) is money out, so a
// refund lowers spending. Nothing else is left out. Sums are made in 128 bits and held (by
// held_sum in the engine, or here), so no set of stored amounts can make a total fail.
#include <fmt/format.h>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "db_impl.hpp"
#include "fin_core/money.hpp"
#include "fin_db/ledger.hpp"
#include "fin_db/lines.hpp"
#include "row_maps.hpp"

namespace fin_db {

using detail::Statement;
using ledger::Day;
using ledger::Grain;
using ledger::Money;
using ledger::PeriodKey;

namespace {

// The stored period column of a grain: fixed text placed into SQL.
std::string_view period_column(Grain grain) {
  switch (grain) {
    case Grain::Week:
      return "week_key";
    case Grain::Month:
      return "month_key";
    case Grain::Quarter:
      return "quarter_key";
    case Grain::Year:
      return "year_key";
  }
  return "month_key";
}

// A whole line `t` that counts.
constexpr std::string_view kLineCounts =
    "coalesce((SELECT name FROM category WHERE id = t.category_id), '') <> 'Transfer' "
    "AND t.netted = 0 AND t.hidden = 0 AND NOT EXISTS (SELECT 1 FROM split s WHERE s.txn_id = "
    "t.id)";

// A part `s` (category `c`) of line `t` that counts.
constexpr std::string_view kPartCounts = "t.netted = 0 AND t.hidden = 0 AND c.name <> 'Transfer'";

// The id of the category named "Transfer", read once per statement, NULL when there is none; a
// line or part counts unless its category is that one. Every part has a category (the column is
// NOT NULL and a foreign key), so comparing ids counts what comparing names would, without
// looking each one's category up.
constexpr std::string_view kTransferId = "(SELECT id FROM category WHERE name = 'Transfer')";

// Parts with their lines. The line is read first: the day or period test picks few lines, and
// each finds its parts by the split_txn index.
constexpr std::string_view kPartsOfLines =
    "FROM txn t CROSS JOIN split s ON s.txn_id = t.id JOIN category c ON c.id = s.category_id";

// The side tests, on parameter `p` holding a side text or NULL for both sides.
std::string line_side(int p) {
  return fmt::format(
      "(?{0} IS NULL OR coalesce(t.side, (SELECT a.side FROM account a WHERE a.id = t.account_id)) "
      "= ?{0})",
      p);
}
std::string part_side(int p) {
  return fmt::format(
      "(?{0} IS NULL OR coalesce(s.side, t.side, (SELECT a.side FROM account a WHERE a.id = "
      "t.account_id)) = ?{0})",
      p);
}

// A range of at most this many days finds its lines' parts by its lines.
constexpr int kFewDays = 92;

std::optional<std::string_view> side_text(const std::optional<sides::Side>& side) {
  if (!side) return std::nullopt;
  return side->text();
}

}  // namespace

tl::expected<std::vector<ledger::PeriodTotal>, DbError> lines::side_totals(
    const Db& store, Day first, Day last, Grain grain, std::optional<sides::Side> side) {
  const std::string_view k = period_column(grain);
  const Day from = PeriodKey::containing(grain, first).start();
  const Day to = PeriodKey::containing(grain, last).end();
  // Two passes: the parts of the range's lines, then its whole lines by the day index without
  // looking for parts of each (which would cost a search per line). A short range finds its
  // few lines' parts by them; a long one walks the parts, which are far fewer than its lines.
  const bool by_lines = to - from <= std::chrono::days(kFewDays);
  const std::string parts_sql = fmt::format(
      "SELECT t.id, t.{k}, s.cents, t.refund, coalesce(s.category_id <> {transfer}, 1) AND "
      "{part_side} FROM {from} WHERE t.day BETWEEN ?1 AND ?2 AND t.netted = 0 AND t.hidden = 0",
      fmt::arg("k", k), fmt::arg("transfer", kTransferId), fmt::arg("part_side", part_side(3)),
      fmt::arg("from", by_lines ? "txn t CROSS JOIN split s ON s.txn_id = t.id"
                                : "split s CROSS JOIN txn t ON t.id = s.txn_id"));
  const std::string lines_sql = fmt::format(
      "SELECT t.id, t.{k}, t.cents, t.refund FROM txn t "
      "WHERE t.day BETWEEN ?1 AND ?2 AND t.netted = 0 AND t.hidden = 0 "
      "AND coalesce(t.category_id <> {transfer}, 1) AND {line_side}",
      fmt::arg("k", k), fmt::arg("transfer", kTransferId), fmt::arg("line_side", line_side(3)));
  MARLOW_ASSIGN_OR_RETURN(auto parts, Statement::prepare(detail::DbAccess::conn(store), parts_sql));
  MARLOW_ASSIGN_OR_RETURN(auto lines, Statement::prepare(detail::DbAccess::conn(store), lines_sql));

  // Added up in 128 bits and held, as held_sum would: no stored amounts make a total fail.
  struct Sums {
    __int128 in = 0;
    __int128 out = 0;
    std::int64_t count = 0;
  };
  std::unordered_map<std::string, Sums> by_key;
  Sums* current = nullptr;
  std::string current_key;
  const auto add = [&](const Statement& row, bool counted) {
    // The rows of one period mostly come together, so its key is looked up once.
    const std::string_view key = row.text_view(1);
    if (current == nullptr || key != current_key) {
      current_key = key;
      current = &by_key[current_key];
    }
    const std::int64_t cents = row.i64(2);
    if (cents > 0 && row.i64(3) == 0) {
      current->in += cents;
    } else {
      current->out += cents;
    }
    if (!counted) ++current->count;
  };
  const std::string from_text = fin_core::day::format_day(from);
  const std::string to_text = fin_core::day::format_day(to);
  const auto side_param = side_text(side);
  // A line with parts counts through them, once however many of its parts count.
  std::vector<std::int64_t> parted;
  std::unordered_set<std::int64_t> counted;
  MARLOW_TRY(parts.bind(from_text, to_text, side_param).each([&](const Statement& row) {
    parted.push_back(row.i64(0));
    if (row.i64(4) != 0) add(row, !counted.insert(row.i64(0)).second);
  }));
  std::sort(parted.begin(), parted.end());
  MARLOW_TRY(lines.bind(from_text, to_text, side_param).each([&](const Statement& row) {
    if (!parted.empty() && std::binary_search(parted.begin(), parted.end(), row.i64(0))) return;
    add(row, false);
  }));

  std::vector<ledger::PeriodTotal> out;
  for (const PeriodKey& key : PeriodKey::range(grain, first, last)) {
    std::string text = key.to_string();
    std::int64_t in = 0;
    std::int64_t spent = 0;
    std::int64_t count = 0;
    if (auto it = by_key.find(text); it != by_key.end()) {
      in = fin_core::money::held(it->second.in);
      spent = fin_core::money::held(it->second.out);
      count = it->second.count;
    }
    out.push_back({std::move(text), Money(in), Money(-spent),
                   Money(fin_core::money::held(static_cast<__int128>(in) + spent)), count});
  }
  return out;
}

tl::expected<std::vector<ledger::PeriodTotal>, DbError> lines::totals(const Db& store, Day first,
                                                                      Day last, Grain grain) {
  return lines::side_totals(store, first, last, grain, std::nullopt);
}

namespace {

// The per-category sums of the lines whose day lies in [?1, ?3] (?2 is the side) in one
// direction, or with none in both: rows of (period key `k`, direction (1 for money in),
// category, sum), by period, direction, amount (largest first) and name. Parts go by their
// line's direction, not their own sign. The days are whole periods of `k`; reading by day uses
// the day index, so a month of a large ledger reads only that month's lines.
std::string category_sums_sql(std::string_view k, std::optional<bool> money_in) {
  constexpr std::string_view in = "(t.cents > 0 AND t.refund = 0)";
  constexpr std::string_view out = "(t.cents < 0 OR t.refund = 1)";
  const std::string direction =
      !money_in ? fmt::format("({} OR {})", in, out) : std::string(*money_in ? in : out);
  return fmt::format(
      "SELECT p, dir, name, held_sum(cents) FROM ("
      "SELECT t.{k} AS p, {in} AS dir, coalesce(c.name,'Uncategorized') AS name, t.cents AS cents "
      "FROM txn t LEFT JOIN category c ON c.id=t.category_id "
      "WHERE t.day BETWEEN ?1 AND ?3 AND {dir} AND t.netted=0 AND t.hidden=0 "
      "AND NOT EXISTS (SELECT 1 FROM split s WHERE s.txn_id = t.id) AND {line_side} "
      "UNION ALL "
      "SELECT t.{k}, {in}, c.name, s.cents {parts} "
      "WHERE t.day BETWEEN ?1 AND ?3 AND {dir} AND t.netted=0 AND t.hidden=0 AND {part_side}"
      ") WHERE name <> 'Transfer' GROUP BY 1, 2, 3 "
      "ORDER BY 1, 2, CASE WHEN dir THEN held_sum(cents) ELSE -held_sum(cents) END DESC, 3",
      fmt::arg("k", k), fmt::arg("in", in), fmt::arg("dir", direction),
      fmt::arg("line_side", line_side(2)), fmt::arg("parts", kPartsOfLines),
      fmt::arg("part_side", part_side(2)));
}

}  // namespace

tl::expected<std::vector<std::pair<std::string, Money>>, DbError> lines::side_category_totals(
    const Db& store, const PeriodKey& period, bool money_in, std::optional<sides::Side> side) {
  MARLOW_ASSIGN_OR_RETURN(
      auto st, Statement::prepare(detail::DbAccess::conn(store),
                                  category_sums_sql(period_column(period.grain()), money_in)));
  const std::int64_t sign = money_in ? 1 : -1;
  std::vector<std::pair<std::string, Money>> out;
  MARLOW_TRY(st.bind(fin_core::day::format_day(period.start()), side_text(side),
                     fin_core::day::format_day(period.end()))
                 .each([&](const Statement& row) {
                   out.emplace_back(row.text(2), Money(row.i64(3) * sign));
                 }));
  return out;
}

tl::expected<std::map<std::string, ledger::MonthCategoryTotals>, DbError>
lines::side_category_month_totals(const Db& store, Day first, Day last,
                                  std::optional<sides::Side> side) {
  // The counting rules of category_sums_sql in one pass over the range's lines in day order (the
  // day index), each followed by its parts, summed here by category id: a range of years would
  // otherwise be read twice and sorted by the engine.
  const std::string sql = fmt::format(
      "SELECT t.month_key, CASE WHEN s.id IS NULL THEN t.cents ELSE s.cents END, "
      "t.cents > 0 AND t.refund = 0, CASE WHEN s.id IS NULL THEN t.category_id ELSE s.category_id "
      "END "
      "FROM txn t LEFT JOIN split s ON s.txn_id = t.id "
      "WHERE t.day BETWEEN ?1 AND ?2 AND (t.cents <> 0 OR t.refund = 1) AND t.netted = 0 "
      "AND t.hidden = 0 AND CASE WHEN s.id IS NULL THEN {line_side} ELSE {part_side} END",
      fmt::arg("line_side", line_side(3)), fmt::arg("part_side", part_side(3)));
  MARLOW_ASSIGN_OR_RETURN(
      auto names,
      detail::read_id_map(detail::DbAccess::conn(store), "SELECT id, name FROM category",
                          [](const Statement& row) { return row.text(1); }));
  MARLOW_ASSIGN_OR_RETURN(auto st, Statement::prepare(detail::DbAccess::conn(store), sql));

  // Per month and direction, the sums by category id (none: no category).
  using Sums = std::map<std::pair<bool, std::optional<std::int64_t>>, __int128>;
  std::map<std::string, Sums> by_month;
  Sums* current = nullptr;
  std::string current_month;
  const Day from = PeriodKey::containing(Grain::Month, first).start();
  const Day to = PeriodKey::containing(Grain::Month, last).end();
  MARLOW_TRY(
      st.bind(fin_core::day::format_day(from), fin_core::day::format_day(to), side_text(side))
          .each([&](const Statement& row) {
            // The rows of one month come together, so its entry is looked up once.
            const std::string_view month = row.text_view(0);
            if (current == nullptr || month != current_month) {
              current_month = month;
              current = &by_month[current_month];
            }
            std::optional<std::int64_t> category;
            if (!row.is_null(3)) category = row.i64(3);
            (*current)[{row.i64(2) != 0, category}] += row.i64(1);
          }));

  std::map<std::string, ledger::MonthCategoryTotals> out;
  for (const auto& [month, sums] : by_month) {
    std::map<std::string, __int128> in;
    std::map<std::string, __int128> spent;
    for (const auto& [key, cents] : sums) {
      const auto& [money_in, category] = key;
      std::string name = "Uncategorized";
      if (category) {
        // Foreign keys keep every id a line or part files under named.
        if (const auto it = names.find(*category); it != names.end()) name = it->second;
      }
      if (name == "Transfer") continue;
      (money_in ? in : spent)[name] += cents;
    }
    // As the SQL orders them: the largest amount first (the most spent), then by name.
    const auto listed = [](const std::map<std::string, __int128>& totals, std::int64_t sign) {
      std::vector<std::pair<std::string, Money>> list;
      for (const auto& [name, cents] : totals)
        list.emplace_back(name, Money(sign * fin_core::money::held(cents)));
      std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
        return a.second.cents() > b.second.cents();
      });
      return list;
    };
    auto& month_totals = out[month];
    month_totals.income = listed(in, 1);
    month_totals.spending = listed(spent, -1);
  }
  return out;
}

tl::expected<std::vector<std::pair<std::string, Money>>, DbError> lines::category_totals(
    const Db& store, const PeriodKey& period, bool money_in) {
  return lines::side_category_totals(store, period, money_in, std::nullopt);
}

tl::expected<std::vector<std::pair<std::string, Money>>, DbError> lines::daily_spending(
    const Db& store, Day first, Day last) {
  const std::string sql = fmt::format(
      "SELECT k, coalesce(held_sum(CASE WHEN cents<0 OR refund=1 THEN cents END),0) FROM ("
      "SELECT t.day AS k, t.cents AS cents, t.refund AS refund FROM txn t "
      "WHERE t.day BETWEEN ?1 AND ?2 AND {line} "
      "UNION ALL "
      "SELECT t.day, s.cents, t.refund {parts} WHERE t.day BETWEEN ?1 AND ?2 AND {part}"
      ") GROUP BY k ORDER BY k",
      fmt::arg("line", kLineCounts), fmt::arg("parts", kPartsOfLines),
      fmt::arg("part", kPartCounts));
  MARLOW_ASSIGN_OR_RETURN(auto st, Statement::prepare(detail::DbAccess::conn(store), sql));
  std::vector<std::pair<std::string, Money>> out;
  MARLOW_TRY(
      st.bind(fin_core::day::format_day(first), fin_core::day::format_day(last))
          .each([&](const Statement& row) { out.emplace_back(row.text(0), Money(-row.i64(1))); }));
  return out;
}

}  // namespace fin_db

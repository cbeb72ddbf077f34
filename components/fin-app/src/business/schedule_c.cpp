// schedule_c.cpp: the Schedule C report over the store's business-side category totals.
#include "fin_app/business/schedule_c.hpp"

#include "fin_app/app.hpp"
#include "fin_core/grain.hpp"
#include "fin_db/lines.hpp"
#include "fin_ledger/est_payments.hpp"
#include "stored_setting.hpp"

namespace fin_app::schedule_c {

namespace sc = fin_ledger::schedule_c;

namespace {

// The result carries the map together with whether the saved text could be read. A plain read
// takes the value; a change goes through stored::replacing first.
Result<stored::Stored<sc::CategoryMap>> stored_map(const fin_db::Db& db) {
  return stored::read<sc::CategoryMap>(db, kSetting, &sc::read_map);
}

// The business side's totals of one direction over the period, in the store's order.
Result<std::vector<sc::CategoryTotal>> business_totals(const fin_db::Db& db,
                                                       const fin_core::grain::PeriodKey& period,
                                                       bool money_in) {
  MARLOW_ASSIGN_OR_RETURN(auto totals, from_store(fin_db::lines::side_category_totals(
                                           db, period, money_in, fin_db::sides::Side::Business)));
  std::vector<sc::CategoryTotal> out;
  out.reserve(totals.size());
  // The names are moved out because totals is a local that is dropped right after; the amounts
  // become plain integer cents for the ledger code.
  for (auto& [name, cents] : totals) out.push_back({std::move(name), cents.cents()});
  return out;
}

}  // namespace

Result<sc::CategoryMap> category_map(const App& app) {
  MARLOW_ASSIGN_OR_RETURN(auto stored, stored_map(app.db()));
  return std::move(stored.value);
}

// Reads the whole map, edits the local copy and writes the whole map back. A line that choose_line
// refuses returns before the write, so the saved setting stays as it was.
Result<void> set_line(App& app, std::string_view category, std::optional<std::string_view> line) {
  MARLOW_ASSIGN_OR_RETURN(
      auto map, stored::replacing(stored_map(app.db()), "saved Schedule C lines are unreadable"));
  if (auto chosen = sc::choose_line(map, category, line); !chosen)
    return fail(std::move(chosen.error()));
  return from_store(app.db().set_setting(kSetting, sc::write_map(map)));
}

// Money in, money out and the category map are read separately and joined by the ledger's report,
// which refuses with its own text.
Result<sc::ScheduleC> report(const App& app, std::int32_t year) {
  // January 1 only serves to find the year's period: for 2024 the day 2024-01-01 gives the key of
  // the whole year 2024. A year that makes no valid day is refused here.
  const auto first = fin_core::day::make_day(year, 1, 1);
  if (!first) return fail("Choose a year.");
  const auto period = fin_core::grain::PeriodKey::containing(fin_core::grain::Grain::Year, *first);
  MARLOW_ASSIGN_OR_RETURN(auto money_in, business_totals(app.db(), period, true));
  MARLOW_ASSIGN_OR_RETURN(auto map, category_map(app));
  MARLOW_ASSIGN_OR_RETURN(auto money_out, business_totals(app.db(), period, false));
  auto built = sc::report(year, money_in, money_out, map);
  if (!built) return fail(std::move(built.error()));
  return std::move(*built);
}

// Works by month: from and to only choose which months are read, and the totals are then asked for
// by month key. Only money out on the business side counts, and a range without tax payments gives
// 0.
Result<std::int64_t> business_tax_paid(const App& app, fin_core::day::Day from,
                                       fin_core::day::Day to) {
  std::int64_t sum = 0;
  for (const auto& month :
       fin_core::grain::PeriodKey::range(fin_core::grain::Grain::Month, from, to)) {
    MARLOW_ASSIGN_OR_RETURN(auto totals, business_totals(app.db(), month, false));
    // The category test comes first, so other categories do not touch the sum. The builtin returns
    // true when the addition does not fit 64 bits, and that becomes an error instead of a wrapped
    // total.
    for (const auto& total : totals)
      if (fin_ledger::est_payments::is_tax_payment_category(total.category) &&
          __builtin_add_overflow(sum, total.cents, &sum))
        return fail("That amount is too large.");
  }
  return sum;
}

}  // namespace fin_app::schedule_c

// transfers.cpp: filing money moved between own accounts, and trades inside an investment
// account, under "Transfer".
#include "fin_ledger/transfers.hpp"

#include <optional>

#include "fin_app/app.hpp"
#include "fin_app/import_stand_ins.hpp"
#include "fin_app/marking.hpp"
#include "marking_reads.hpp"
#include "sweep.hpp"

namespace fin_app {

namespace lt = fin_ledger::transfers;

namespace {

// One pass over the uncategorised lines of [first, last]; with `added`, only the trades and
// pairs that hold an added line are filed.
Result<std::uint64_t> file_transfers(App& app, Day first, Day last,
                                     std::optional<std::int64_t> newest_before) {
  fin_db::Db& db = app.db();
  return app.acting("rule", [&]() -> Result<std::uint64_t> {
    return sweep<std::uint64_t>(db, [&]() -> Result<std::uint64_t> {
      MARLOW_ASSIGN_OR_RETURN(auto accounts, from_store(db.accounts()));
      MARLOW_ASSIGN_OR_RETURN(auto rows, from_store(fin_db::marking_reads::lines_between(
                                             db, {first, last, std::nullopt, true})));
      MARLOW_ASSIGN_OR_RETURN(auto closed, marking::closed_months(app));
      lt::IdSet excluded;
      for (const auto& row : rows)
        if (row.netted || row.refund) excluded.insert(row.id);
      lt::IdSet investment;
      for (const auto& a : accounts)
        if (is_investment_kind(a.kind)) investment.insert(a.id.value);
      const auto lines = marking::views_of(rows);
      const auto marks = lt::plan(lines, excluded, investment, closed);
      const auto wanted = [&](std::int64_t id) { return !newest_before || id > *newest_before; };
      const auto file = [&](std::int64_t id) {
        return from_store(db.set_txn_category(id, std::string_view("Transfer")));
      };
      std::uint64_t filed = 0;
      for (const std::int64_t id : marks.trades) {
        if (!wanted(id)) continue;
        MARLOW_TRY(file(id));
        ++filed;
      }
      for (const auto& pair : marks.pairs) {
        if (!wanted(pair.out) && !wanted(pair.in)) continue;
        MARLOW_TRY(file(pair.out));
        MARLOW_TRY(file(pair.in));
        filed += 2;
      }
      return filed;
    });
  });
}

}  // namespace

Result<std::uint64_t> App::mark_transfers() {
  return file_transfers(*this, marking::first_of_all(), marking::last_of_all(), std::nullopt);
}

namespace marking {

Result<std::uint64_t> mark_transfers_near(App& app, const Added& added) {
  // A pair's legs lie at most the window apart, and a leg just outside it can still take a
  // partner from one inside.
  const std::chrono::days reach(2 * lt::kTransferDays);
  return file_transfers(app, added.first - reach, added.last + reach, added.newest_before);
}

}  // namespace marking

}  // namespace fin_app

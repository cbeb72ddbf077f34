// transfers.cpp: filing money moved between own accounts, and trades inside an investment
// account, under "Transfer".
#include "fin_ledger/transfers.hpp"
#include "fin_app/returns.hpp"
#include "fin_app/app.hpp"
#include "fin_app/marking.hpp"
#include "marking_reads.hpp"
#include "sweep.hpp"

namespace fin_app {

namespace lt = fin_ledger::transfers;

Result<std::uint64_t> marking::mark_transfers(App& app) {
  return app.acting("rule", [&]() -> Result<std::uint64_t> {
    return sweep<std::uint64_t>(app.db(), [&]() -> Result<std::uint64_t> {
      MARLOW_ASSIGN_OR_RETURN(auto netted, from_store(app.db().netted_ids()));
      auto refunds = from_store(app.db().refund_ids());
      if (!refunds) return tl::unexpected(refunds.error());
      auto accounts = from_store(app.db().accounts());
      if (!accounts) return tl::unexpected(accounts.error());
      auto rows = marking::whole_ledger(app);
      if (!rows) return tl::unexpected(rows.error());
      auto closed = marking::closed_months(app);
      if (!closed) return tl::unexpected(closed.error());
      lt::IdSet excluded(netted.begin(), netted.end());
      excluded.insert(refunds->begin(), refunds->end());
      lt::IdSet investment;
      for (const auto& a : *accounts)
        if (returns::is_investment_kind(a.kind)) investment.insert(a.id.value);
      const auto lines = marking::views_of(*rows);
      const auto marks = lt::plan(lines, excluded, investment, *closed);
      const auto file = [&](std::int64_t id) {
        return from_store(app.db().set_txn_category(id, std::string_view("Transfer")));
      };
      for (const std::int64_t id : marks.trades) MARLOW_TRY(file(id));
      for (const auto& pair : marks.pairs) {
        MARLOW_TRY(file(pair.out));
        MARLOW_TRY(file(pair.in));
      }
      return static_cast<std::uint64_t>(marks.trades.size() + 2 * marks.pairs.size());
    });
  });
}

}  // namespace fin_app

// refunds.cpp: marking full reversals (netted with their payment) and refunds against an
// earlier purchase, over the whole ledger after every change that can make or break a pair.
#include <unordered_map>

#include "fin_app/app.hpp"
#include "fin_app/marking.hpp"
#include "fin_ledger/refunds.hpp"
#include "marking_reads.hpp"
#include "sweep.hpp"

namespace fin_app {

namespace lr = fin_ledger::refunds;

// Matches payments with their reversals and refunds in two passes, and writes the resulting marks
// to the store. A single lr::Run serves both passes: net_reversals goes first, then mark_refunds
// gets the known refunds, the sides and the closed months. The work runs as "rule" inside a sweep,
// and the result is the number of ids netted plus the number marked as refunds.
Result<std::uint64_t> marking::mark_refunds(App& app) {
  return app.acting("rule", [&]() -> Result<std::uint64_t> {
    return sweep<std::uint64_t>(app.db(), [&]() -> Result<std::uint64_t> {
      MARLOW_ASSIGN_OR_RETURN(auto rows, marking::whole_ledger(app));
      auto netted_ids = from_store(app.db().netted_ids());
      if (!netted_ids) return tl::unexpected(netted_ids.error());
      const auto lines = marking::views_of(rows);
      const auto income = lr::income_categories(app.rules().income_categories());
      const lr::IdSet netted(netted_ids->begin(), netted_ids->end());
      lr::Run run(lines, income, netted);

      const auto pairs = run.net_reversals();
      if (!pairs.empty()) MARLOW_TRY(from_store(app.db().set_netted(pairs, true)));

      auto refund_ids = from_store(app.db().refund_ids());
      if (!refund_ids) return tl::unexpected(refund_ids.error());
      auto own_sides = from_store(app.db().txn_sides());
      if (!own_sides) return tl::unexpected(own_sides.error());
      auto side_by = from_store(app.db().txn_side_by());
      if (!side_by) return tl::unexpected(side_by.error());
      auto closed = marking::closed_months(app);
      if (!closed) return tl::unexpected(closed.error());
      const lr::IdSet refunds(refund_ids->begin(), refund_ids->end());
      std::unordered_map<std::int64_t, std::string> sides;
      for (const auto& [id, side] : *own_sides) sides.emplace(id, side.text());
      // Only the ids are kept: that a side has a recorded origin matters here, not which one.
      lr::IdSet by_mark;
      for (const auto& [id, by] : *side_by) by_mark.insert(id);

      const auto marks = run.mark_refunds({refunds, sides, by_mark, *closed});
      for (const auto& change : marks.changes) {
        // Without side_changes the stored side is left alone, even if the category changes below.
        if (change.side_changes) {
          // Stays empty when the change names no side. The store is still called then, with no
          // side, which differs from skipping the call.
          std::optional<std::pair<fin_db::sides::Side, fin_db::sides::SideBy>> side;
          if (change.side) {
            auto parsed = from_store(fin_db::sides::Side::parse(*change.side));
            if (!parsed) return tl::unexpected(parsed.error());
            side.emplace(*parsed, fin_db::sides::SideBy::Refund);
          }
          MARLOW_TRY(from_store(app.db().set_txn_side_by(change.id, side)));
        }
        if (change.category)
          MARLOW_TRY(from_store(app.db().set_txn_category(change.id, *change.category)));
      }
      if (!marks.refunds.empty()) MARLOW_TRY(from_store(app.db().set_refund(marks.refunds, true)));
      return static_cast<std::uint64_t>(pairs.size() + marks.refunds.size());
    });
  });
}

}  // namespace fin_app

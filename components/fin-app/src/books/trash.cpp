// trash.cpp: deleting lines into Recently deleted, listing it, and purging what is older than
// the 30 days a line stays there.
#include "fin_app/books/trash.hpp"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <unordered_set>
#include <vector>

#include "fin_app/app.hpp"
#include "fin_app/books/close.hpp"
#include "fin_app/books/marking.hpp"
#include "fin_app/books/transactions.hpp"
#include "fin_db/dupes.hpp"
#include "fin_db/flags.hpp"
#include "fin_db/history.hpp"
#include "fin_db/lines.hpp"
#include "fin_db/marking_reads.hpp"
#include "fin_db/trash.hpp"

namespace fin_app::trash {

namespace {

constexpr std::chrono::days kRetention{30};

using fin_db::marking_reads::MarkLine;

// For each deleted netted line, in the given order, the netted line on the same account that
// cancels it out under the same payee, nearest in days, then lowest id; each released once.
// Every such line has the opposite amount, so only the account's lines of that amount are read.
Result<std::vector<MarkLine>> released_partners(const App& app,
                                                const std::vector<const MarkLine*>& deleted_netted,
                                                const std::unordered_set<std::int64_t>& deleting) {
  std::vector<MarkLine> chosen;
  for (const MarkLine* gone : deleted_netted) {
    // The smallest amount has no opposite.
    if (gone->cents == std::numeric_limits<std::int64_t>::min()) continue;
    MARLOW_ASSIGN_OR_RETURN(auto others, from_store(fin_db::marking_reads::lines_of_amount(
                                             app.db(), gone->account_id, -gone->cents)));
    const MarkLine* best = nullptr;
    std::int64_t best_days = 0;
    for (const auto& t : others) {
      if (!t.netted || deleting.contains(t.id)) continue;
      if (std::any_of(chosen.begin(), chosen.end(), [&](const auto& c) { return c.id == t.id; }))
        continue;
      if (!fin_db::dupes::same_payee(gone->payee, t.payee)) continue;
      const std::int64_t days = std::llabs((t.day - gone->day).count());
      if (best == nullptr || days < best_days || (days == best_days && t.id < best->id)) {
        best = &t;
        best_days = days;
      }
    }
    if (best != nullptr) chosen.push_back(*best);
  }
  return chosen;
}

}  // namespace

Result<std::uint64_t> delete_transactions(App& app, std::span<const std::int64_t> ids) {
  for (const std::int64_t id : ids) {
    MARLOW_ASSIGN_OR_RETURN(auto line, from_store(fin_db::lines::get_txn(app.db(), id)));
    MARLOW_TRY(close::ensure_open(app, line.day));
  }
  MARLOW_ASSIGN_OR_RETURN(auto lines, from_store(fin_db::marking_reads::lines_of(app.db(), ids)));
  const std::unordered_set<std::int64_t> deleting(ids.begin(), ids.end());
  std::vector<const MarkLine*> deleted_netted;
  std::unordered_set<std::int64_t> taken;  // an id named twice looks for one partner
  std::vector<marking::Place> touched;
  for (const auto& line : lines) {
    if (line.netted && taken.insert(line.id).second) deleted_netted.push_back(&line);
    touched.push_back({line.account_id, line.day, line.cents});
  }
  MARLOW_ASSIGN_OR_RETURN(auto partners, released_partners(app, deleted_netted, deleting));
  MARLOW_ASSIGN_OR_RETURN(auto moved, from_store(fin_db::trash::delete_txns(
                                          app.db(), ids, fin_core::day::format_day(app.today()))));
  if (!partners.empty()) {
    std::vector<std::int64_t> released;
    for (const auto& p : partners) {
      released.push_back(p.id);
      touched.push_back({p.account_id, p.day, p.cents});
    }
    MARLOW_TRY(from_store(fin_db::flags::set_netted(app.db(), released, false)));
  }
  // A line gone can free the other leg of a transfer or a purchase a refund had, not only a
  // netted partner.
  MARLOW_TRY(marking::mark_near(app, touched, marking::First::Refunds));
  MARLOW_TRY(purge_old_trash(app));
  return moved;
}

Result<std::vector<fin_db::trash::TrashedTxn>> recently_deleted(App& app) {
  MARLOW_TRY(purge_old_trash(app));
  return from_store(fin_db::trash::trashed_txns(app.db()));
}

Result<void> purge_old_trash(App& app) {
  const std::string cutoff = fin_core::day::format_day(app.today() - kRetention);
  MARLOW_TRY(from_store(fin_db::trash::purge_trash(app.db(), cutoff)));
  MARLOW_TRY(from_store(fin_db::history::purge_orphan_history(app.db())));
  return {};
}

}  // namespace fin_app::trash

// trash.cpp: deleting lines into Recently deleted, listing it, and purging what is older than
// the 30 days a line stays there.
#include "fin_app/books/trash.hpp"

#include <algorithm>
#include <cstdlib>
#include <unordered_set>

#include "fin_app/app.hpp"
#include "fin_app/books/close.hpp"
#include "fin_app/books/marking.hpp"
#include "fin_app/books/transactions.hpp"
#include "fin_app/business/business.hpp"
#include "fin_db/dupes.hpp"
#include "fin_db/flags.hpp"
#include "fin_db/history.hpp"
#include "fin_db/lines.hpp"
#include "fin_db/trash.hpp"

namespace fin_app::trash {

namespace {

constexpr std::chrono::days kRetention{30};

// The ledger's lines for the partner search; wider than the whole ledger's usual bound.
const Day kTrashSearchLast = Day(std::chrono::year(2999) / 12 / 31);

// For each deleted netted line, in the given order, the netted line on the same account that
// cancels it out under the same payee, nearest in days, then lowest id; each released once.
std::vector<std::int64_t> released_partners(
    const std::vector<fin_db::ledger::Txn>& ledger,
    const std::vector<const fin_db::ledger::Txn*>& deleted_netted,
    const transactions::IdSet& netted, const std::unordered_set<std::int64_t>& deleting) {
  std::vector<std::int64_t> chosen;
  for (const auto* gone : deleted_netted) {
    const fin_db::ledger::Txn* best = nullptr;
    std::int64_t best_days = 0;
    for (const auto& t : ledger) {
      if (!netted.contains(t.id) || deleting.contains(t.id)) continue;
      if (std::find(chosen.begin(), chosen.end(), t.id) != chosen.end()) continue;
      if (t.account_id != gone->account_id) continue;
      if (static_cast<__int128>(t.cents.cents()) + gone->cents.cents() != 0) continue;
      if (!fin_db::dupes::same_payee(gone->payee, t.payee)) continue;
      const std::int64_t days = std::llabs((t.day - gone->day).count());
      if (best == nullptr || days < best_days || (days == best_days && t.id < best->id)) {
        best = &t;
        best_days = days;
      }
    }
    if (best != nullptr) chosen.push_back(best->id);
  }
  return chosen;
}

}  // namespace

Result<std::uint64_t> delete_transactions(App& app, std::span<const std::int64_t> ids) {
  std::vector<fin_db::ledger::Txn> lines;
  for (const std::int64_t id : ids) {
    MARLOW_ASSIGN_OR_RETURN(auto line, from_store(fin_db::lines::get_txn(app.db(), id)));
    MARLOW_TRY(close::ensure_open(app, line.day));
    lines.push_back(std::move(line));
  }
  MARLOW_ASSIGN_OR_RETURN(auto netted, transactions::netted_set(app));
  const std::unordered_set<std::int64_t> deleting(ids.begin(), ids.end());
  std::vector<const fin_db::ledger::Txn*> deleted_netted;
  std::unordered_set<std::int64_t> taken;  // an id named twice looks for one partner
  for (const auto& line : lines) {
    if (netted.contains(line.id) && taken.insert(line.id).second) deleted_netted.push_back(&line);
  }
  std::vector<std::int64_t> partners;
  if (!deleted_netted.empty()) {
    MARLOW_ASSIGN_OR_RETURN(auto ledger, from_store(fin_db::lines::txns_between(
                                             app.db(), business::far_past(), kTrashSearchLast)));
    partners = released_partners(ledger, deleted_netted, netted, deleting);
  }
  MARLOW_ASSIGN_OR_RETURN(auto moved, from_store(fin_db::trash::delete_txns(
                                          app.db(), ids, fin_core::day::format_day(app.today()))));
  if (!partners.empty()) {
    MARLOW_TRY(from_store(fin_db::flags::set_netted(app.db(), partners, false)));
    MARLOW_TRY(marking::mark_refunds(app));
  }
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

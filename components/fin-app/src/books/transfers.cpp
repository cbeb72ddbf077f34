// transfers.cpp: filing money moved between own accounts, and trades inside an investment
// account, under "Transfer".
#include "fin_ledger/transfers.hpp"

#include <algorithm>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "books/marking_reads.hpp"
#include "books/sweep.hpp"
#include "fin_app/app.hpp"
#include "fin_app/books/marking.hpp"
#include "fin_app/books/txn_history.hpp"
#include "fin_app/goals/returns.hpp"
#include "fin_db/accounts.hpp"
#include "fin_db/flags.hpp"

namespace fin_app {

namespace lt = fin_ledger::transfers;

namespace {

// A line offered to the pass, held small: a range can hold most of the books.
struct Held {
  std::int64_t id = 0;
  std::int64_t account = 0;
  Day day{};
  std::int64_t cents = 0;
  std::uint32_t payee = 0;  // into the kept payees; 0 (empty) outside investment accounts
  bool operator<(const Held& o) const { return day != o.day ? day < o.day : id < o.id; }
};

// The magnitude as unsigned, so that the smallest amount has one too.
std::uint64_t magnitude(std::int64_t cents) {
  const auto u = static_cast<std::uint64_t>(cents);
  return cents < 0 ? ~u + 1 : u;
}

// What one amount's lines hold. Pairs form only between opposite amounts, and each money-out leg
// takes from its own amount's money-in legs alone, so amounts are paired apart from each other.
struct Bucket {
  bool out = false;
  bool in = false;
  bool added = false;
  void hold(std::int64_t cents) { (cents < 0 ? out : in) = true; }
  bool pairs() const { return out && in && added; }
};

// The lines a run plans over, with the payees of investment accounts' lines (for the trades).
struct Offered {
  explicit Offered(const lt::IdSet& investment_accounts) : investment(investment_accounts) {}
  const lt::IdSet& investment;
  std::vector<Held> held;
  std::vector<std::string> payees{std::string()};

  void hold(Held h, std::string_view payee) {
    if (investment.contains(h.account)) {
      h.payee = static_cast<std::uint32_t>(payees.size());
      payees.emplace_back(payee);
    }
    held.push_back(h);
  }
  void hold(const fin_db::marking_reads::TransferLine& line) {
    hold({line.id, line.account_id, line.day, line.cents, 0}, line.payee);
  }
};

// Which lines of [first, last] the pass reads, and how.
using Gather = std::function<Result<void>(Offered&)>;

// One pass over the uncategorised lines that `gather` offers (netted lines and refunds are
// left out here), in day then id order; with `newest_before`, only the trades and pairs that hold
// a line added after it are filed.
Result<std::uint64_t> file_transfers(App& app, std::optional<std::int64_t> newest_before,
                                     const Gather& gather) {
  fin_db::Db& db = app.db();
  const auto wanted = [&](std::int64_t id) { return !newest_before || id > *newest_before; };
  return txn_history::acting(app, "rule", [&]() -> Result<std::uint64_t> {
    return sweep<std::uint64_t>(db, [&]() -> Result<std::uint64_t> {
      MARLOW_ASSIGN_OR_RETURN(auto accounts, from_store(fin_db::accounts::accounts(db)));
      MARLOW_ASSIGN_OR_RETURN(auto closed, marking::closed_months(app));
      lt::IdSet investment;
      for (const auto& a : accounts)
        if (returns::is_investment_kind(a.kind)) investment.insert(a.id.value);
      Offered offered(investment);
      MARLOW_TRY(gather(offered));

      std::vector<fin_ledger::LineView> lines;
      lines.reserve(offered.held.size());
      for (const Held& h : offered.held)
        lines.push_back({h.id, h.account, h.day, h.cents, offered.payees[h.payee], std::nullopt});
      const auto marks = lt::plan(lines, {}, investment, closed);
      const auto file = [&](std::int64_t id) {
        return from_store(fin_db::flags::set_txn_category(db, id, std::string_view("Transfer")));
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

// Every uncategorised line of [first, last].
Gather whole_range(const fin_db::Db& db, Day first, Day last) {
  return [&db, first, last](Offered& offered) -> Result<void> {
    return from_store(fin_db::marking_reads::each_uncategorised(
        db, first, last, [&](const fin_db::marking_reads::TransferLine& line) {
          if (!line.netted && !line.refund) offered.hold(line);
        }));
  };
}

// The lines of [first, last] that can meet a line added after `newest_before`: those of the
// amounts where such a line can pair, looked up by amount, and the added lines of investment
// accounts (trades). An amount pairs only when its lines of the range hold money out and money
// in, so the lines of the amount opposite an added line's are looked up first, and the rest of
// that amount's lines only when there are some.
Gather near_added(const fin_db::Db& db, Day first, Day last, std::int64_t newest_before) {
  return [&db, first, last, newest_before](Offered& offered) -> Result<void> {
    namespace mr = fin_db::marking_reads;
    std::unordered_map<std::uint64_t, Bucket> buckets;
    // The added lines are read twice rather than held: first for their amounts, then, once the
    // amounts that pair are known, for the lines of those amounts only.
    const auto offered_added = [&](const mr::TransferLine& line) {
      return !line.netted && !line.refund && first <= line.day && line.day <= last;
    };
    MARLOW_TRY(from_store(
        mr::each_uncategorised_after(db, newest_before, [&](const mr::TransferLine& line) {
          if (!offered_added(line)) return;
          if (offered.investment.contains(line.account_id)) offered.hold(line);
          // Nothing pairs with a zero amount or with the smallest, which has no opposite.
          if (line.cents == 0 || line.cents == std::numeric_limits<std::int64_t>::min()) return;
          Bucket& b = buckets[magnitude(line.cents)];
          b.hold(line.cents);
          b.added = true;
        })));

    // Each amount is read once: the opposite of the added lines', then, where that found lines,
    // the added lines' own amount for the earlier lines there.
    const auto amount = [](std::uint64_t m, bool out) {
      return static_cast<std::int64_t>(out ? ~m + 1 : m);
    };
    std::vector<std::int64_t> opposite;
    for (const auto& [m, b] : buckets) {
      if (!b.out) opposite.push_back(amount(m, true));
      if (!b.in) opposite.push_back(amount(m, false));
    }
    std::sort(opposite.begin(), opposite.end());
    std::vector<Held> found;  // earlier lines, with the payees of investment accounts' lines
    std::vector<std::string> found_payees;
    const auto keep = [&](const mr::TransferLine& line) {
      if (line.netted || line.refund || line.id > newest_before) return;
      buckets[magnitude(line.cents)].hold(line.cents);
      found.push_back({line.id, line.account_id, line.day, line.cents, 0});
      found_payees.emplace_back(offered.investment.contains(line.account_id) ? line.payee
                                                                             : std::string_view());
    };
    MARLOW_TRY(from_store(mr::each_uncategorised_of(db, first, last, opposite, keep)));
    std::vector<std::int64_t> own;
    for (const auto& [m, b] : buckets) {
      if (!b.pairs()) continue;
      for (const bool out : {true, false})
        if (!std::binary_search(opposite.begin(), opposite.end(), amount(m, out)))
          own.push_back(amount(m, out));
    }
    std::sort(own.begin(), own.end());
    MARLOW_TRY(from_store(mr::each_uncategorised_of(db, first, last, own, keep)));

    for (std::size_t i = 0; i < found.size(); ++i)
      if (buckets[magnitude(found[i].cents)].pairs()) offered.hold(found[i], found_payees[i]);
    // Where no amount pairs, the added lines offer nothing more: they are not read again.
    if (std::any_of(buckets.begin(), buckets.end(), [](const auto& b) { return b.second.pairs(); }))
      MARLOW_TRY(from_store(
          mr::each_uncategorised_after(db, newest_before, [&](const mr::TransferLine& line) {
            if (!offered_added(line) || offered.investment.contains(line.account_id)) return;
            if (buckets[magnitude(line.cents)].pairs())
              offered.held.push_back({line.id, line.account_id, line.day, line.cents, 0});
          })));
    std::sort(offered.held.begin(), offered.held.end());
    return {};
  };
}

}  // namespace

Result<std::uint64_t> marking::mark_transfers(App& app) {
  return file_transfers(app, std::nullopt,
                        whole_range(app.db(), marking::first_of_all(), marking::last_of_all()));
}

namespace marking {

Result<std::uint64_t> mark_transfers_near(App& app, const Added& added) {
  // A pair's legs lie at most the window apart, and a leg just outside it can still take a
  // partner from one inside.
  const std::chrono::days reach(2 * lt::kTransferDays);
  return file_transfers(
      app, added.newest_before,
      near_added(app.db(), added.first - reach, added.last + reach, added.newest_before));
}

}  // namespace marking

}  // namespace fin_app

// transfers.cpp: filing money moved between own accounts, and trades inside an investment
// account, under "Transfer".
#include "fin_ledger/transfers.hpp"

#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "books/marking_reads.hpp"
#include "books/near_marks.hpp"
#include "books/sweep.hpp"
#include "fin_app/app.hpp"
#include "fin_app/books/marking.hpp"
#include "fin_app/books/txn_history.hpp"
#include "fin_app/goals/returns.hpp"
#include "fin_db/flags.hpp"
#include "fin_db/marking_reads.hpp"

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

// Which lines the pass reads, and how.
using Gather = std::function<Result<void>(Offered&)>;

// One pass over the uncategorised lines that `gather` offers (netted lines and refunds are
// left out here), in day then id order: files every trade and pair the plan gives.
Result<marking::Marked> file_transfers(App& app, const Gather& gather) {
  fin_db::Db& db = app.db();
  return txn_history::acting(app, "rule", [&]() -> Result<marking::Marked> {
    return sweep<marking::Marked>(db, [&]() -> Result<marking::Marked> {
      MARLOW_ASSIGN_OR_RETURN(auto accounts,
                              from_store(fin_db::marking_reads::open_account_kinds(db)));
      MARLOW_ASSIGN_OR_RETURN(auto closed, marking::closed_months(app));
      lt::IdSet investment;
      for (const auto& a : accounts)
        if (returns::is_investment_kind(a.kind)) investment.insert(a.id);
      Offered offered(investment);
      MARLOW_TRY(gather(offered));
      std::sort(offered.held.begin(), offered.held.end());

      std::vector<fin_ledger::LineView> lines;
      lines.reserve(offered.held.size());
      std::unordered_map<std::int64_t, const Held*> by_id;
      for (const Held& h : offered.held) {
        lines.push_back({h.id, h.account, h.day, h.cents, offered.payees[h.payee], std::nullopt});
        by_id.emplace(h.id, &h);
      }
      const auto marks = lt::plan(lines, {}, investment, closed);
      marking::Marked filed;
      const auto file = [&](std::int64_t id) -> Result<void> {
        MARLOW_TRY(
            from_store(fin_db::flags::set_txn_category(db, id, std::string_view("Transfer"))));
        const Held& h = *by_id.at(id);
        filed.places.push_back({h.account, h.day, h.cents});
        ++filed.count;
        return {};
      };
      for (const std::int64_t id : marks.trades) MARLOW_TRY(file(id));
      for (const auto& pair : marks.pairs) {
        MARLOW_TRY(file(pair.out));
        MARLOW_TRY(file(pair.in));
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

// One line of an amount as it is read for the near pass.
struct Read {
  Held held;
  std::string payee;     // of an investment account's line only
  bool offered = false;  // neither netted nor a refund
  bool leg = false;      // offered and no trade: it can pair
};

// A line that can pair as the search for a day across which none pair sees it: a leg, or a
// touched place, which may have held one before the change.
struct Pairable {
  Day day{};
  std::int64_t account = 0;
  bool out = false;
  bool operator<(const Pairable& o) const { return day < o.day; }
};

// The days [first, last] that one amount's changes at days [lo, hi] reach: the latest day at
// or before `lo` and the earliest after `hi` that no two of `lines` (money out and money in of
// two accounts, at most the pairing window apart) lie on both sides of. Pairs of lines between
// such days are the same whichever lines lie outside. None when the lines read, over
// [read_first, read_last], end too near such a day to tell.
std::optional<std::pair<Day, Day>> reach(std::vector<Pairable> lines, Day lo, Day hi,
                                         Day read_first, Day read_last) {
  std::sort(lines.begin(), lines.end());
  const std::chrono::days window(lt::kTransferDays);
  // Each pair that could form, as the days (from, to] a boundary may not fall in.
  std::vector<std::pair<Day, Day>> spans;
  for (std::size_t i = 0; i < lines.size(); ++i)
    for (std::size_t j = i + 1; j < lines.size() && lines[j].day - lines[i].day <= window; ++j)
      if (lines[j].day != lines[i].day && lines[j].out != lines[i].out &&
          lines[j].account != lines[i].account)
        spans.emplace_back(lines[i].day, lines[j].day);
  Day first = lo;                         // the reach starts on this day: no pair across its start
  Day after = hi + std::chrono::days(1);  // and ends the day before this one
  for (bool moved = true; moved;) {
    moved = false;
    for (const auto& [from, to] : spans) {
      if (from < first && first <= to) {
        first = from;
        moved = true;
      }
      if (from < after && after <= to) {
        after = to + std::chrono::days(1);
        moved = true;
      }
    }
  }
  // A line just outside what was read could pair across either boundary.
  if (read_first > marking::first_of_all() && first - window < read_first) return std::nullopt;
  if (read_last < marking::last_of_all() && after + window - std::chrono::days(1) > read_last)
    return std::nullopt;
  return std::make_pair(first, after - std::chrono::days(1));
}

// The lines of one amount's magnitude (both signs) that the changes at `touched` (all of that
// magnitude) can reach.
Result<void> offer_reach(const fin_db::Db& db, Offered& offered, std::uint64_t m,
                         std::span<const marking::Place> touched) {
  namespace mr = fin_db::marking_reads;
  const auto amount = [m](bool out) { return static_cast<std::int64_t>(out ? ~m + 1 : m); };
  Day lo = touched.front().day;
  Day hi = lo;
  bool out = false;
  bool in = false;
  for (const auto& p : touched) {
    lo = std::min(lo, p.day);
    hi = std::max(hi, p.day);
    (p.cents < 0 ? out : in) = true;
  }
  const auto read = [&](Day first, Day last, std::span<const std::int64_t> amounts,
                        std::vector<Read>& into) -> Result<void> {
    into.clear();
    return from_store(
        mr::each_uncategorised_of(db, first, last, amounts, [&](const mr::TransferLine& l) {
          Read r;
          r.held = {l.id, l.account_id, l.day, l.cents, 0};
          const bool investment = offered.investment.contains(l.account_id);
          if (investment) r.payee = l.payee;
          r.offered = !l.netted && !l.refund;
          r.leg = r.offered && !(investment && lt::is_trade(l.payee));
          into.push_back(std::move(r));
        }));
  };
  const auto offer = [&](const std::vector<Read>& lines, Day first, Day last) {
    for (const Read& r : lines)
      if (r.offered && first <= r.held.day && r.held.day <= last) offered.hold(r.held, r.payee);
  };
  std::vector<Read> lines;
  // Nothing pairs with a zero amount or with the smallest, which has no opposite: only trades.
  const bool pairs = m != 0 && amount(true) != amount(false);
  // Where the touched lines hold one side only and no line of the other lies within the
  // window, no touched line pairs now or paired before: again only trades.
  bool alone = !pairs;
  if (pairs && out != in) {
    const std::int64_t other[] = {amount(!out)};
    const std::chrono::days window(lt::kTransferDays);
    MARLOW_TRY(read(lo - window, hi + window, other, lines));
    alone = std::none_of(lines.begin(), lines.end(), [](const Read& r) { return r.leg; });
  }
  if (alone) {
    std::vector<std::int64_t> own;
    for (const bool o : {true, false})
      if ((o ? out : in) && (own.empty() || own.back() != amount(o))) own.push_back(amount(o));
    MARLOW_TRY(read(lo, hi, own, lines));
    offer(lines, lo, hi);
    return {};
  }
  const std::int64_t both[] = {amount(true), amount(false)};
  for (std::chrono::days margin(4 * lt::kTransferDays);; margin *= 2) {
    const Day first = std::max(lo - margin, marking::first_of_all());
    const Day last = std::min(hi + margin, marking::last_of_all());
    MARLOW_TRY(read(first, last, both, lines));
    std::vector<Pairable> pairable;
    for (const Read& r : lines)
      if (r.leg) pairable.push_back({r.held.day, r.held.account, r.held.cents < 0});
    for (const auto& p : touched) pairable.push_back({p.day, p.account, p.cents < 0});
    if (const auto span = reach(std::move(pairable), lo, hi, first, last)) {
      offer(lines, span->first, span->second);
      return {};
    }
  }
}

// The lines the changes at `touched` can reach, amount by amount.
Gather near_places(const fin_db::Db& db, std::span<const marking::Place> touched) {
  return [&db, touched](Offered& offered) -> Result<void> {
    std::map<std::uint64_t, std::vector<marking::Place>> by_amount;
    for (const auto& p : touched) by_amount[magnitude(p.cents)].push_back(p);
    for (const auto& [m, places] : by_amount) MARLOW_TRY(offer_reach(db, offered, m, places));
    return {};
  };
}

}  // namespace

Result<std::uint64_t> marking::mark_transfers(App& app) {
  MARLOW_ASSIGN_OR_RETURN(
      auto filed,
      file_transfers(app, whole_range(app.db(), marking::first_of_all(), marking::last_of_all())));
  return filed.count;
}

namespace marking {

Result<Marked> transfers_near(App& app, std::span<const Place> touched) {
  if (touched.empty()) return Marked{};
  return file_transfers(app, near_places(app.db(), touched));
}

Result<std::uint64_t> mark_transfers_near(App& app, const Added& added) {
  std::vector<Place> touched;
  MARLOW_TRY(from_store(fin_db::marking_reads::each_uncategorised_after(
      app.db(), added.newest_before, [&](const fin_db::marking_reads::TransferLine& line) {
        touched.push_back({line.account_id, line.day, line.cents});
      })));
  MARLOW_ASSIGN_OR_RETURN(auto filed, transfers_near(app, touched));
  return filed.count;
}

}  // namespace marking

}  // namespace fin_app

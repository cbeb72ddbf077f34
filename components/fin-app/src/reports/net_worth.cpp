// net_worth.cpp: the net worth series, rebuilt from the ledger for every period's valuation day.
#include "fin_app/reports/net_worth.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <unordered_map>

#include <fmt/format.h>

#include "fin_app/app.hpp"
#include "fin_app/business/business.hpp"
#include "fin_app/days.hpp"
#include "fin_app/goals/returns.hpp"
#include "fin_app/household/owners.hpp"
#include "fin_app/planning/interview.hpp"
#include "fin_app/reports/balance.hpp"
#include "fin_core/text.hpp"
#include "fin_db/accounts.hpp"
#include "fin_db/sides.hpp"
#include "fin_db/splits.hpp"
#include "wide_sum.hpp"

namespace fin_app::net_worth {

using fin_core::grain::PeriodKey;
using fin_core::json::OrderedJson;
using fin_db::net_worth_reads::LineAmount;
using fin_db::sides::Side;
namespace day = fin_core::day;

// Rebuilds balances, income and spending per period from the ledger lines, and turns the result
// into ordered JSON. The series first filters accounts and flows by owner and side, then gathers
// both into running totals by day. Each period is valued by looking those totals up on its last
// day, or today for the current one, and every account is put in a class again from its balance on
// that day. One extra period before the first shown supplies the starting net worth. Class numbers
// are positions in the two name lists, so the lists, class_of and the per-period arrays must
// change together.
const std::vector<std::string>& asset_classes() {
  static const std::vector<std::string> names = {"Cash",     "Taxable investments", "Tax-deferred",
                                                 "Tax-free", "Home and property",   "Other assets"};
  return names;
}

// The positions are the indexes class_of returns with `debt` true: 0 for cards, 1 for mortgages, 2
// for the rest.
const std::vector<std::string>& debt_classes() {
  static const std::vector<std::string> names = {"Credit cards", "Mortgage",
                                                 "Loans and other debts"};
  return names;
}

// The tests run from special to general and the first match wins, so their order is part of the
// result. The balance takes part too: the same account can be a debt on one day and an asset on
// another.
Class class_of(std::string_view kind, std::string_view name,
               std::optional<std::string_view> institution, std::int64_t balance) {
  const std::string lk = fin_core::text::ascii_lower(kind);
  const std::string ln = fin_core::text::ascii_lower(name);
  const auto has = [](const std::string& text, std::string_view word) {
    return text.find(word) != std::string::npos;
  };
  const std::string_view inst = institution.value_or("");
  if (balance::is_debt_kind(kind)) {
    // A debt account in credit is money held: a card at +2500 cents counts as Cash. At exactly 0
    // it stays among the debts.
    if (balance >= 1) return {false, 0};
    // Mortgage words come before card words, so a kind holding both "mortgage" and "credit" is a
    // Mortgage. The account's name is searched for "mortgage" only.
    if (has(lk, "mortgage") || has(lk, "heloc") || has(ln, "mortgage")) return {true, 1};
    if (has(lk, "credit") || has(lk, "card")) return {true, 0};
    return {true, 2};
  }
  // An overdrawn account of a non-debt kind counts as a debt. Below this line the balance is zero
  // or more, so assets are never negative.
  if (balance < 0) return {true, 2};
  if (lk == "property" || inst == "Property") return {false, 4};
  // Tested before bucket_of, so an HSA is Tax-free whatever bucket its kind or name would give.
  if (has(lk, "hsa") || has(ln, "hsa")) return {false, 3};
  if (const auto pot = interview::bucket_of(kind, name)) {
    if (*pot == "cash") return {false, 0};
    if (*pot == "roth") return {false, 3};
    if (*pot == "taxable") return {false, 1};
    // Any bucket other than the three named above falls under Tax-deferred.
    return {false, 2};
  }
  if (returns::is_investment_kind(kind)) return {false, 1};
  if (inst != "Property" && balance::is_asset_label(inst)) return {false, 5};
  if (lk == "other") return {false, 5};
  // An account no test recognises counts as Cash.
  return {false, 0};
}

// Gives the amounts that count as income or spending, in the order of `lines`. The caller relies
// on that order when it feeds them to Running. Netted and hidden lines are left out here, though
// they still move the account balances.
Result<std::vector<Flow>> counted_flows(const App& app, const std::vector<LineAmount>& lines,
                                        const owners::Owners& owners) {
  const fin_db::Db& db = app.db();
  MARLOW_ASSIGN_OR_RETURN(auto account_sides, from_store(fin_db::sides::account_sides(db)));
  MARLOW_ASSIGN_OR_RETURN(auto splits, from_store(fin_db::splits::all_sided_splits(db)));

  std::vector<Flow> flows;
  flows.reserve(lines.size());
  for (const LineAmount& l : lines) {
    if (l.netted || l.hidden) continue;
    // The side comes from the nearest source that has one: the part, then the line, then the
    // account, then Personal.
    Side side = Side::Personal;
    if (l.side) {
      side = *l.side;
    } else if (const auto it = account_sides.find(l.account_id); it != account_sides.end()) {
      side = it->second;
    }
    // A split line is replaced by its parts and its own amount is not added, which would count the
    // money twice. An empty list of parts leaves the line whole.
    if (const auto parts = splits.find(l.id); parts != splits.end() && !parts->second.empty()) {
      for (std::size_t i = 0; i < parts->second.size(); ++i) {
        const auto& part = parts->second[i];
        // Only the transfer part is dropped. The index still moves on, because owners.part looks a
        // part up by its position in the full list.
        if (part.category == "Transfer") continue;
        const std::int64_t cents = part.cents.cents();
        // A refund is positive but belongs to spending, so it lowers it: -5000 and a refund of
        // 1200 add up to -3800, later shown as 3800 spent.
        flows.push_back(Flow{owners.part(l.id, l.account_id, i), cents, l.day,
                             part.side.value_or(side), cents < 0 || l.refund});
      }
      continue;
    }
    if (l.category && *l.category == "Transfer") continue;
    flows.push_back(
        Flow{owners.line(l.id, l.account_id), l.cents, l.day, side, l.cents < 0 || l.refund});
  }
  return flows;
}

// `assets` and `debts` are arrays in class order; their names are given once for the whole series.
OrderedJson to_json(const NetWorthPeriod& p) {
  OrderedJson out = OrderedJson::object();
  out["period"] = p.period;
  out["end"] = p.end;
  out["assets"] = p.assets;
  out["debts"] = p.debts;
  out["assetsCents"] = p.assets_cents;
  out["debtsCents"] = p.debts_cents;
  out["netWorthCents"] = p.net_worth_cents;
  out["changeCents"] = p.change_cents;
  out["incomeCents"] = p.income_cents;
  out["spendingCents"] = p.spending_cents;
  return out;
}

OrderedJson to_json(const AccountSeries& a) {
  OrderedJson out = OrderedJson::object();
  out["id"] = a.id;
  out["name"] = a.name;
  out["kind"] = a.kind;
  out["owed"] = a.owed;
  out["class"] = a.class_index;
  out["values"] = a.values;
  return out;
}

OrderedJson to_json(const NetWorthSeries& s) {
  OrderedJson out = OrderedJson::object();
  out["grain"] = s.grain;
  // The class names travel with the data, so a reader can resolve the class positions in the
  // periods and accounts.
  out["assetClasses"] = asset_classes();
  out["debtClasses"] = debt_classes();
  OrderedJson periods = OrderedJson::array();
  for (const auto& p : s.periods) periods.push_back(to_json(p));
  out["periods"] = std::move(periods);
  OrderedJson accounts = OrderedJson::array();
  for (const auto& a : s.accounts) accounts.push_back(to_json(a));
  out["accounts"] = std::move(accounts);
  // The key is written even when the books have no lines, with an empty JSON value.
  out["firstDay"] = s.first_day ? OrderedJson(*s.first_day) : OrderedJson();
  OrderedJson owners = OrderedJson::array();
  for (const auto& o : s.owners) owners.push_back(owners::to_json(o));
  out["owners"] = std::move(owners);
  out["business"] = s.business;
  return out;
}

namespace {

// Running totals by day, so a period's figure is one binary search away.
struct Running {
  // Ascending and without duplicates, and as long as `sums`; the binary search depends on both.
  std::vector<Day> days;
  std::vector<__int128> sums;  // the sum of every amount up to and including days[i]

  // Must be called in day order, since only the last day is compared. Adding 100 and -30 on day 5,
  // then 50 on day 8, gives days {5, 8} and sums {70, 120}.
  void add(Day d, std::int64_t cents) {
    const __int128 before = sums.empty() ? 0 : sums.back();
    if (!days.empty() && days.back() == d) {
      sums.back() += cents;
    } else {
      days.push_back(d);
      sums.push_back(before + cents);
    }
  }
  // Finds the first day after `d` and takes the sum just before it. With days {5, 8} and sums {70,
  // 120}, day 7 gives 70 and day 4 gives 0.
  __int128 through(Day d) const {
    const auto it = std::upper_bound(days.begin(), days.end(), d);
    return it == days.begin() ? 0 : sums[static_cast<std::size_t>(it - days.begin()) - 1];
  }
  // Both ends count, which is why the day before `first` is subtracted. With the same sums, days 6
  // to 8 give 120 - 70 = 50.
  __int128 between(Day first, Day last) const {
    return first > last ? 0 : through(last) - through(first - std::chrono::days(1));
  }
};

struct OwnerFilter {
  bool any = true;
  std::optional<std::string> person;  // none with `any` false: Joint only
  // Two empty optionals compare equal, so the Joint filter keeps exactly the items that have no
  // person as owner.
  bool keeps(const std::optional<std::string>& owner) const { return any || owner == person; }
};

// A missing, blank or "all" owner means no filter. Any other text must parse as an owner, or the
// error goes back to the caller.
Result<OwnerFilter> owner_filter(std::optional<std::string_view> owner) {
  if (!owner) return OwnerFilter{};
  const std::string text = fin_core::text::trim(*owner);
  if (text.empty() || text == "all") return OwnerFilter{};
  MARLOW_ASSIGN_OR_RETURN(auto parsed, from_store(owners::Owner::parse(text)));
  if (parsed.is_joint()) return OwnerFilter{false, std::nullopt};
  return OwnerFilter{false, parsed.person_key()};
}

// Counts the periods from the first line's to today's, both included: by month, 15 January to 10
// March gives 3. A first day after today is treated as today.
std::size_t period_count(Grain grain, std::optional<Day> first, Day today) {
  const Day from = first && *first <= today ? *first : today;
  const PeriodKey current = PeriodKey::containing(grain, today);
  // The loop also stops at kMaxPeriods, so a very old first line cannot make it run long. The
  // clamp gives at least two periods, even for empty books.
  std::size_t n = 1;
  for (PeriodKey k = PeriodKey::containing(grain, from); k < current && n < kMaxPeriods;
       k = k.next())
    ++n;
  return std::clamp<std::size_t>(n, 2, kMaxPeriods);
}

}  // namespace

Result<NetWorthSeries> net_worth_series(const App& app, std::string_view grain_text,
                                        std::uint32_t periods,
                                        std::optional<std::string_view> owner,
                                        std::optional<std::string_view> side_text) {
  MARLOW_ASSIGN_OR_RETURN(auto grain, grain_of(grain_text));
  // Zero passes this check and means that the number of periods is worked out from the books.
  if (periods > kMaxPeriods) return fail(fmt::format("Choose at most {} periods.", kMaxPeriods));
  const bool business = business::business_enabled(app);
  std::optional<Side> side;
  // With business off the side text is not even read, so a bad value gives no error and nothing is
  // filtered by side.
  if (business) {
    MARLOW_ASSIGN_OR_RETURN(auto read, business::side_filter(side_text));
    side = read;
  }
  MARLOW_ASSIGN_OR_RETURN(auto who, owner_filter(owner));
  MARLOW_ASSIGN_OR_RETURN(auto owned, owners::view(app));
  const Day today = app.today();

  MARLOW_ASSIGN_OR_RETURN(auto lines, from_store(fin_db::net_worth_reads::all_lines(app.db())));
  // Relies on the lines coming in day order. It is taken before any filter, so the automatic
  // number of periods is the same for every owner and side.
  const std::optional<Day> first_day =
      lines.empty() ? std::nullopt : std::optional<Day>(lines.front().day);
  MARLOW_ASSIGN_OR_RETURN(auto institutions,
                          from_store(fin_db::accounts::account_institutions(app.db())));
  // Balances come from the lines read above; the account list need not add them up again.
  MARLOW_ASSIGN_OR_RETURN(auto accounts,
                          from_store(fin_db::net_worth_reads::open_accounts(app.db())));

  struct Kept {
    // Points into `accounts`, as `institution` views text held by `institutions`; both must stay
    // alive and unchanged while `kept` is in use.
    const fin_db::net_worth_reads::AccountFacts* row;
    std::optional<std::string_view> institution;
    Running lines;
  };
  std::vector<Kept> kept;
  // Holds positions and not pointers, because `kept` may move its elements as it grows.
  std::unordered_map<std::int64_t, std::size_t> kept_at;
  for (const auto& a : accounts) {
    if (!who.keeps(owned.account(a.id))) continue;
    // Balances follow the side of the account, while income and spending below follow the side of
    // each line or part. A business part on a personal account therefore counts in business
    // spending but not in business balances.
    if (side && a.side != *side) continue;
    const auto inst = institutions.find(a.id);
    kept_at[a.id] = kept.size();
    kept.push_back(Kept{
        &a,
        inst == institutions.end() ? std::nullopt : std::optional<std::string_view>(inst->second),
        Running{}});
  }
  for (const LineAmount& l : lines)
    if (const auto it = kept_at.find(l.account_id); it != kept_at.end())
      kept[it->second].lines.add(l.day, l.cents);

  // Without an owner to keep, no line's owner is looked up.
  MARLOW_ASSIGN_OR_RETURN(auto flows,
                          counted_flows(app, lines, who.any ? owners::Owners{} : owned));
  Running income;
  Running spending;
  for (const Flow& f : flows) {
    if (!who.keeps(f.owner) || (side && f.side != *side)) continue;
    (f.spending ? spending : income).add(f.day, f.cents);
  }

  const std::size_t shown = periods == 0 ? period_count(grain, first_day, today) : periods;
  std::vector<PeriodKey> keys{PeriodKey::containing(grain, today)};
  // Adds one period more than is shown, as the baseline. Three shown months ending in March give
  // December to March once reversed.
  for (std::size_t i = 0; i < shown; ++i) keys.push_back(keys.back().prev());
  std::reverse(keys.begin(), keys.end());

  NetWorthSeries out;
  out.grain = std::string(grain_text);
  out.business = business;
  if (first_day) out.first_day = day::format_day(*first_day);
  std::vector<AccountSeries> series;
  for (const Kept& k : kept) {
    const auto inst = k.institution.value_or("");
    // `series` has the same order as `kept`, and the loop below uses one index for both. The owed
    // flag and class are placeholders it overwrites.
    series.push_back(AccountSeries{k.row->id,
                                   k.row->name,
                                   balance::is_asset_label(inst) ? std::string(inst) : k.row->kind,
                                   false,
                                   0,
                                   {}});
  }

  __int128 previous_net = 0;
  for (std::size_t p = 0; p < keys.size(); ++p) {
    // The current period has not ended, so it is valued today.
    const Day valued = std::min(today, keys[p].end());
    std::array<__int128, 6> assets{};
    std::array<__int128, 3> debts{};
    for (std::size_t i = 0; i < kept.size(); ++i) {
      // The sum is made in 128 bits, and one that does not fit 64 bits ends the report with an
      // error.
      MARLOW_ASSIGN_OR_RETURN(auto balance, wide_sum::narrow(__int128(kept[i].row->opening_cents) +
                                                             kept[i].lines.through(valued)));
      const Class c = class_of(kept[i].row->kind, kept[i].row->name, kept[i].institution, balance);
      if (c.debt) {
        // class_of gives a debt class only to balances of zero or less, so the subtraction makes
        // the amount owed positive.
        debts[c.index] -= balance;
      } else {
        assets[c.index] += balance;
      }
      series[i].values.push_back(balance);
      // Overwritten in each period, so the account ends with its class in the latest one.
      series[i].owed = c.debt;
      series[i].class_index = c.index;
    }
    __int128 assets_sum = 0;
    __int128 debts_sum = 0;
    NetWorthPeriod row;
    for (const __int128 a : assets) {
      MARLOW_ASSIGN_OR_RETURN(auto v, wide_sum::narrow(a));
      row.assets.push_back(v);
      assets_sum += a;
    }
    for (const __int128 d : debts) {
      MARLOW_ASSIGN_OR_RETURN(auto v, wide_sum::narrow(d));
      row.debts.push_back(v);
      debts_sum += d;
    }
    const __int128 net = assets_sum - debts_sum;
    // The first key is the baseline: it sets `previous_net` and an extra value per account but
    // makes no row.
    if (p > 0) {
      const Day start = keys[p].start();
      // Net 100000 then 97500 gives a change of -2500. Spending is held as negative cents and
      // turned positive here. The order must match the reads of `totals` below.
      auto totals = std::array{wide_sum::narrow(assets_sum),
                               wide_sum::narrow(debts_sum),
                               wide_sum::narrow(net),
                               wide_sum::narrow(net - previous_net),
                               wide_sum::narrow(income.between(start, valued)),
                               wide_sum::narrow(-spending.between(start, valued))};
      for (const auto& t : totals)
        if (!t) return tl::unexpected(t.error());
      row.period = keys[p].to_string();
      row.end = day::format_day(valued);
      row.assets_cents = *totals[0];
      row.debts_cents = *totals[1];
      row.net_worth_cents = *totals[2];
      row.change_cents = *totals[3];
      row.income_cents = *totals[4];
      row.spending_cents = *totals[5];
      out.periods.push_back(std::move(row));
    }
    previous_net = net;
  }
  // Drops the baseline value, so that values[i] belongs to periods[i].
  for (auto& s : series) s.values.erase(s.values.begin());
  // Widened before the sign is changed, because the lowest 64-bit value has no positive
  // counterpart.
  const auto last_size = [](const AccountSeries& s) -> __int128 {
    const __int128 v = s.values.empty() ? 0 : s.values.back();
    return v < 0 ? -v : v;
  };
  // Largest latest balance first, debts by their size, then by name. This has to follow the
  // valuation loop, since sorting breaks the shared index with `kept`.
  std::stable_sort(series.begin(), series.end(),
                   [&](const AccountSeries& a, const AccountSeries& b) {
                     const __int128 x = last_size(a);
                     const __int128 y = last_size(b);
                     if (x != y) return x > y;
                     return a.name < b.name;
                   });
  out.accounts = std::move(series);
  MARLOW_ASSIGN_OR_RETURN(auto choices, owners::choices(app));
  out.owners = std::move(choices);
  return out;
}

}  // namespace fin_app::net_worth

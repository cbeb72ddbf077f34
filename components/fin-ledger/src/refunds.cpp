// refunds.cpp: one refund-marking run, with indexes instead of comparing every pair of lines.
//
// Lines are held by their position in the caller's (day, id) order, so "the latest by (day, id)"
// is the largest position, and every index list below is in that order already.
#include "fin_ledger/refunds.hpp"

#include <algorithm>
#include <array>
#include <limits>

#include "fin_core/text.hpp"
#include "fin_ledger/budget.hpp"
#include "fin_ledger/dupes.hpp"

namespace fin_ledger::refunds {

namespace {

using Pos = std::uint32_t;

constexpr std::string_view kTransfer = "Transfer";

struct PairHash {
  std::size_t operator()(const std::pair<std::int64_t, std::int64_t>& p) const {
    const auto a = static_cast<std::uint64_t>(p.first);
    const auto b = static_cast<std::uint64_t>(p.second);
    return static_cast<std::size_t>(a * 0x9E3779B97F4A7C15ull ^ (b + 0x632BE59BD9B4E019ull));
  }
};

template <typename V>
using PairMap = std::unordered_map<std::pair<std::int64_t, std::int64_t>, V, PairHash>;

bool shares(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
  auto i = a.begin();
  auto j = b.begin();
  while (i != a.end() && j != b.end()) {
    if (*i == *j) return true;
    if (*i < *j) {
      ++i;
    } else {
      ++j;
    }
  }
  return false;
}

}  // namespace

std::vector<std::string> income_categories(std::span<const std::string> rule_set_income) {
  std::vector<std::string> out(rule_set_income.begin(), rule_set_income.end());
  for (const char* name :
       {"Income", "Salary", "Wages", "Interest", "Dividends", "Pension", "Social Security"})
    out.emplace_back(name);
  return out;
}

Standing standing(std::optional<std::string_view> category,
                  std::span<const std::string> income_lower) {
  if (!category) return Standing::Counted;
  if (*category == kTransfer) return Standing::Transfer;
  const std::string lower = fin_core::text::ascii_lower(*category);
  return std::find(income_lower.begin(), income_lower.end(), lower) != income_lower.end()
             ? Standing::Income
             : Standing::Counted;
}

struct Run::Impl {
  std::span<const Line> lines;
  std::vector<std::string> income;  // ASCII lower case
  std::vector<bool> netted;         // by position

  // Each distinct payee read once, with its keys interned as sorted numbers.
  std::vector<dupes::Payee> payees;
  std::vector<std::vector<std::uint32_t>> filed;
  std::vector<std::vector<std::uint32_t>> probes;
  std::vector<std::uint32_t> payee_of;  // by position; kUnread for a line no walk reaches
  std::vector<bool> blank;              // by payee

  static constexpr std::uint32_t kUnread = std::numeric_limits<std::uint32_t>::max();

  // Money in looks back a window in its own account only, so money out with no money in of its
  // account on its day or up to a window later is never looked at, and its payee never read.
  static std::vector<bool> reached(std::span<const Line> lines) {
    std::unordered_map<std::int64_t, std::vector<Day>> in_days;  // by account, in line order
    for (const Line& line : lines)
      if (line.cents > 0) in_days[line.account].push_back(line.day);
    std::vector<bool> out(lines.size(), false);
    for (std::size_t p = 0; p < lines.size(); ++p) {
      const Line& line = lines[p];
      if (line.cents > 0) {
        out[p] = true;
      } else if (line.cents < 0) {
        const auto it = in_days.find(line.account);
        if (it == in_days.end()) continue;
        const auto next = std::lower_bound(it->second.begin(), it->second.end(), line.day);
        out[p] = next != it->second.end() && *next <= line.day + std::chrono::days(kWindowDays);
      }
    }
    return out;
  }

  Impl(std::span<const Line> l, std::span<const std::string> income_names, const IdSet& before)
      : lines(l), netted(l.size(), false), payee_of(l.size(), kUnread) {
    for (const auto& name : income_names) income.push_back(fin_core::text::ascii_lower(name));
    std::unordered_map<std::string_view, std::uint32_t> payee_ids;
    std::unordered_map<std::string, std::uint32_t> key_ids;
    const auto intern = [&](const std::vector<std::string>& keys) {
      std::vector<std::uint32_t> ids;
      ids.reserve(keys.size());
      for (const auto& k : keys)
        ids.push_back(
            key_ids.try_emplace(k, static_cast<std::uint32_t>(key_ids.size())).first->second);
      std::sort(ids.begin(), ids.end());
      return ids;
    };
    const std::vector<bool> read = reached(lines);
    for (std::size_t p = 0; p < lines.size(); ++p) {
      const Line& line = lines[p];
      if (before.contains(line.id)) netted[p] = true;
      if (!read[p]) continue;
      const auto [it, added] =
          payee_ids.try_emplace(line.payee, static_cast<std::uint32_t>(payees.size()));
      if (added) {
        payees.emplace_back(line.payee);
        filed.push_back(intern(payees.back().filed_keys()));
        probes.push_back(intern(payees.back().probe_keys()));
        blank.push_back(fin_core::text::trim_view(line.payee).empty());
      }
      payee_of[p] = it->second;
    }
  }

  bool in_transfer(const Line& line) const { return line.category == kTransfer; }

  bool excluded_money_in(const Line& line) const {
    return standing(line.category, income) != Standing::Counted;
  }

  // Whether the earlier line at `earlier` may be the one the money-in line at `later` came back
  // for: the key test first, as same_payee holds only where the keys meet.
  bool same_payee(Pos earlier, Pos later) const {
    const std::uint32_t a = payee_of[earlier];
    const std::uint32_t b = payee_of[later];
    if (blank[a] || !shares(filed[a], probes[b])) return false;
    return dupes::same_payee(payees[a], payees[b]);
  }

  // The positions of `list` from the last one on or before `day` back to the first one within
  // the window, latest first.
  template <typename Visit>
  void walk_window(const std::vector<Pos>& list, Day day, Visit visit) const {
    const auto end = std::upper_bound(list.begin(), list.end(), day,
                                      [&](Day d, Pos p) { return d < lines[p].day; });
    const Day first = day - std::chrono::days(kWindowDays);
    for (auto it = end; it != list.begin();) {
      --it;
      if (lines[*it].day < first) return;
      if (!visit(*it)) return;
    }
  }
};

Run::Run(std::span<const Line> lines, std::span<const std::string> income, const IdSet& netted)
    : impl_(std::make_unique<Impl>(lines, income, netted)) {}

Run::~Run() = default;

std::vector<std::int64_t> Run::net_reversals() {
  Impl& m = *impl_;
  // Payments by (account, amount).
  PairMap<std::vector<Pos>> payments;
  for (Pos p = 0; p < m.lines.size(); ++p)
    if (m.lines[p].cents < 0 && m.payee_of[p] != Impl::kUnread && !m.netted[p] &&
        !m.in_transfer(m.lines[p]))
      payments[{m.lines[p].account, m.lines[p].cents}].push_back(p);

  std::vector<std::int64_t> out;
  for (Pos p = 0; p < m.lines.size(); ++p) {
    const Line& in = m.lines[p];
    if (in.cents < 1 || m.netted[p] || m.excluded_money_in(in)) continue;
    const auto bucket = payments.find({in.account, -in.cents});
    if (bucket == payments.end()) continue;
    std::optional<Pos> partner;
    m.walk_window(bucket->second, in.day, [&](Pos q) {
      if (m.netted[q] || !m.same_payee(q, p)) return true;
      partner = q;
      return false;
    });
    if (!partner) continue;
    m.netted[p] = true;
    m.netted[*partner] = true;
    out.push_back(in.id);
    out.push_back(m.lines[*partner].id);
  }
  return out;
}

RefundMarks Run::mark_refunds(const LineFacts& facts) {
  Impl& m = *impl_;
  // Purchases by (account, payee key), each list in line order.
  PairMap<std::vector<Pos>> purchases;
  for (Pos p = 0; p < m.lines.size(); ++p) {
    const Line& line = m.lines[p];
    if (line.cents >= 0 || m.payee_of[p] == Impl::kUnread || m.netted[p] || m.in_transfer(line) ||
        m.blank[m.payee_of[p]])
      continue;
    for (std::uint32_t key : m.filed[m.payee_of[p]]) purchases[{line.account, key}].push_back(p);
  }

  std::unordered_map<Pos, __int128> left;  // what is left of each purchase that took a refund
  const auto left_of = [&](Pos p) -> __int128 {
    const auto it = left.find(p);
    return it != left.end() ? it->second : -static_cast<__int128>(m.lines[p].cents);
  };
  const auto own_side = [&](std::int64_t id) -> std::optional<std::string> {
    const auto it = facts.sides.find(id);
    if (it == facts.sides.end()) return std::nullopt;
    return it->second;
  };

  RefundMarks marks;
  for (Pos p = 0; p < m.lines.size(); ++p) {
    const Line& refund = m.lines[p];
    if (refund.cents <= 0 || m.netted[p] || m.excluded_money_in(refund)) continue;
    std::optional<Pos> purchase;
    for (std::uint32_t key : m.probes[m.payee_of[p]]) {
      const auto list = purchases.find({refund.account, key});
      if (list == purchases.end()) continue;
      m.walk_window(list->second, refund.day, [&](Pos q) {
        if (purchase && q <= *purchase) return false;  // no later one down this list
        if (left_of(q) < refund.cents || !m.same_payee(q, p)) return true;
        purchase = q;
        return false;
      });
    }
    if (!purchase) continue;
    const Line& bought = m.lines[*purchase];
    left[*purchase] = left_of(*purchase) - refund.cents;

    const bool closed = facts.closed_months.contains(budget::month_start(refund.day));
    const bool by_hand =
        facts.sides.contains(refund.id) && !facts.side_set_by_mark.contains(refund.id);
    Change change;
    change.id = refund.id;
    if (!closed && !by_hand) {
      auto wanted = own_side(bought.id);
      if (wanted != own_side(refund.id)) {
        change.side_changes = true;
        change.side = std::move(wanted);
      }
    }
    if (!facts.refunds.contains(refund.id)) {
      marks.refunds.push_back(refund.id);
      if (!refund.category && !closed && bought.category)
        change.category = std::string(*bought.category);
    }
    if (change.side_changes || change.category) marks.changes.push_back(std::move(change));
  }
  return marks;
}

}  // namespace fin_ledger::refunds

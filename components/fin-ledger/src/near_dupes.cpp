// near_dupes.cpp: the two near-duplicate passes of a statement batch. Only lines of the same
// account and cents can ever pass, so they are found through a bucket per (account, cents),
// which keeps list order and so also day order.
#include "fin_ledger/near_dupes.hpp"

#include <algorithm>
#include <map>
#include <unordered_map>
#include <utility>

#include "fin_ledger/dupes.hpp"
#include "fin_ledger/nearest.hpp"

namespace fin_ledger::near_dupes {
namespace {

// Matches each row of a batch with at most one existing line that looks like the same payment, and
// gives each line to at most one row. near_duplicates runs same_day over all rows first and nearby
// over what is left, so a same-day match is not lost to a row a day or two off. Both passes choose
// through State::take, which marks used lines in gone; that state lasts as long as the Finder, so
// the order of calls affects the result. A Range includes both its end days.
struct Range {
  Day first;
  Day last;
  bool holds(Day day) const { return first <= day && day <= last; }
};

}  // namespace

// buckets and gone refer to lines by position, so lines must not be reordered or shortened once
// the constructor has filled them.
struct Finder::State {
  std::vector<Line> lines;
  std::unordered_map<Bucket, std::vector<std::size_t>, BucketHash> buckets;
  std::vector<bool> gone;
  std::unordered_map<std::int64_t, Range> own;
  std::unordered_map<std::int64_t, std::vector<Range>> spans_of;

  // The nearest free line of the row's bucket within `reach` days that `passes`; taken.
  template <class Passes>
  std::optional<std::int64_t> take(const Row& row, std::int64_t reach, Passes&& passes) {
    const auto bucket = buckets.find({row.account, row.cents});
    if (bucket == buckets.end()) return std::nullopt;
    const auto chosen = nearest::nearest(
        bucket->second, [&](std::size_t i) { return lines[i].day; }, row.day, reach,
        nearest::Pick::Nearest, [&](std::size_t i) { return !gone[i] && passes(lines[i]); });
    if (!chosen) return std::nullopt;
    // Marking the line here keeps later rows and the second pass from taking it again: two equal
    // rows need two lines to both be matched.
    gone[*chosen] = true;
    return lines[*chosen].id;
  }
};

Finder::Finder(std::vector<Line> lines, std::span<const Span> spans, std::span<const Span> own)
    : state_(std::make_unique<State>()) {
  state_->lines = std::move(lines);
  State& s = *state_;
  for (std::size_t i = 0; i < s.lines.size(); ++i) {
    s.buckets[{s.lines[i].account, s.lines[i].cents}].push_back(i);
  }
  s.gone.assign(s.lines.size(), false);
  // An account has a single own range, where a later entry replaces an earlier one, while spans_of
  // collects as many ranges as are given.
  for (const Span& o : own) s.own[o.account] = {o.first, o.last};
  for (const Span& sp : spans) s.spans_of[sp.account].push_back({sp.first, sp.last});
}

Finder::~Finder() = default;

std::vector<std::optional<std::int64_t>> Finder::same_day(std::span<const Row> rows) {
  // One entry per row, in row order; settled and unmatched rows stay empty.
  std::vector<std::optional<std::int64_t>> found(rows.size());
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (rows[r].settled) continue;
    found[r] = state_->take(rows[r], 0, [&](const Line& l) {
      return l.day == rows[r].day && dupes::same_payee(l.payee, rows[r].payee);
    });
  }
  return found;
}

std::vector<std::optional<std::int64_t>> Finder::nearby(std::span<const Row> rows) {
  std::vector<std::optional<std::int64_t>> found(rows.size());
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (rows[r].settled) continue;
    const Row& row = rows[r];
    found[r] = state_->take(row, 2, [&](const Line& l) {
      if (!dupes::same_payee(l.payee, row.payee)) return false;
      // One span must hold both days. With spans of days 1 to 15 and 16 to 31, a line on day 15
      // and a row on day 16 fail here and depend on the own range below.
      if (const auto it = state_->spans_of.find(l.account); it != state_->spans_of.end()) {
        for (const Range& span : it->second) {
          if (span.holds(l.day) && span.holds(row.day)) return true;
        }
      }
      // at throws for an account without an own range. near_duplicates builds a range from every
      // row, so the account of a matched bucket has one there.
      return state_->own.at(l.account).holds(l.day);
    });
  }
  return found;
}

std::vector<std::optional<std::int64_t>> near_duplicates(std::span<const Row> rows,
                                                         std::span<const Line> lines,
                                                         std::span<const Span> spans) {
  // The batch's own days per account, of every row whatever becomes of it.
  std::map<std::int64_t, Range> own;
  for (const Row& row : rows) {
    auto [it, fresh] = own.try_emplace(row.account, Range{row.day, row.day});
    if (!fresh) {
      it->second.first = std::min(it->second.first, row.day);
      it->second.last = std::max(it->second.last, row.day);
    }
  }
  std::vector<Span> own_spans;
  for (const auto& [account, range] : own) own_spans.push_back({account, range.first, range.last});
  Finder finder(std::vector<Line>(lines.begin(), lines.end()), spans, own_spans);
  auto found = finder.same_day(rows);
  std::vector<Row> rest(rows.begin(), rows.end());
  // Rows matched on the same day are settled in this copy only, so nearby does not use up a second
  // line for them.
  for (std::size_t r = 0; r < rest.size(); ++r) rest[r].settled = rest[r].settled || found[r];
  const auto near = finder.nearby(rest);
  for (std::size_t r = 0; r < rest.size(); ++r)
    if (!found[r]) found[r] = near[r];
  return found;
}

}  // namespace fin_ledger::near_dupes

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

struct Bucket {
  std::int64_t account;
  std::int64_t cents;
  bool operator==(const Bucket&) const = default;
};

struct BucketHash {
  std::size_t operator()(const Bucket& b) const {
    return std::hash<std::int64_t>()(b.account) * 31 + std::hash<std::int64_t>()(b.cents);
  }
};

struct Range {
  Day first;
  Day last;
  bool holds(Day day) const { return first <= day && day <= last; }
};

}  // namespace

std::vector<std::optional<std::int64_t>> near_duplicates(std::span<const Row> rows,
                                                         std::span<const Line> lines,
                                                         std::span<const Span> spans) {
  std::unordered_map<Bucket, std::vector<std::size_t>, BucketHash> buckets;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    buckets[{lines[i].account, lines[i].cents}].push_back(i);
  }
  std::vector<bool> gone(lines.size(), false);

  // The batch's own days per account, of every row whatever becomes of it.
  std::map<std::int64_t, Range> own;
  for (const Row& row : rows) {
    auto [it, fresh] = own.try_emplace(row.account, Range{row.day, row.day});
    if (!fresh) {
      it->second.first = std::min(it->second.first, row.day);
      it->second.last = std::max(it->second.last, row.day);
    }
  }
  std::unordered_map<std::int64_t, std::vector<Range>> spans_of;
  for (const Span& s : spans) spans_of[s.account].push_back({s.first, s.last});

  std::vector<std::optional<std::int64_t>> found(rows.size());
  // The nearest free line of the row's bucket within `reach` days that `passes`; taken.
  auto take = [&](std::size_t r, std::int64_t reach, auto&& passes) {
    const Row& row = rows[r];
    const auto bucket = buckets.find({row.account, row.cents});
    if (bucket == buckets.end()) return;
    const auto chosen = nearest::nearest(
        bucket->second, [&](std::size_t i) { return lines[i].day; }, row.day, reach,
        nearest::Pick::Nearest, [&](std::size_t i) { return !gone[i] && passes(lines[i]); });
    if (!chosen) return;
    gone[*chosen] = true;
    found[r] = lines[*chosen].id;
  };

  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (rows[r].settled) continue;
    take(r, 0, [&](const Line& l) {
      return l.day == rows[r].day && dupes::same_payee(l.payee, rows[r].payee);
    });
  }
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (rows[r].settled || found[r]) continue;
    const Row& row = rows[r];
    take(r, 2, [&](const Line& l) {
      if (!dupes::same_payee(l.payee, row.payee)) return false;
      if (const auto it = spans_of.find(l.account); it != spans_of.end()) {
        for (const Range& span : it->second) {
          if (span.holds(l.day) && span.holds(row.day)) return true;
        }
      }
      return own.at(l.account).holds(l.day);
    });
  }
  return found;
}

}  // namespace fin_ledger::near_dupes

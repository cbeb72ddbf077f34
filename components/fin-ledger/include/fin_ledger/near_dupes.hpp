// fin_ledger/near_dupes.hpp: which rows of a statement batch duplicate lines already in the
// books without carrying their key, decided over plain rows; the store reads and writes around it.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fin_core/day.hpp"

namespace fin_ledger::near_dupes {

using fin_core::day::Day;

// One row of the batch, in the batch's order.
struct Row {
  std::int64_t account = 0;
  Day day{};
  std::int64_t cents = 0;
  std::string_view payee;  // viewed for the call only
  bool settled = false;    // already settled otherwise (its key, a hand-entered line it took over)
};

// A line in the books that a row may duplicate: not from the bank feed, and not already settling
// a row of this batch.
struct Line {
  std::int64_t id = 0;
  std::int64_t account = 0;
  Day day{};
  std::int64_t cents = 0;
  std::string payee;
};

// What a row and a line it may duplicate share: only lines of a row's own account and cents can
// ever pass, so they are found through these.
struct Bucket {
  std::int64_t account = 0;
  std::int64_t cents = 0;
  bool operator==(const Bucket&) const = default;
};
struct BucketHash {
  std::size_t operator()(const Bucket& b) const {
    return std::hash<std::int64_t>()(b.account) * 31 + std::hash<std::int64_t>()(b.cents);
  }
};

// The days an earlier import of the account covered.
struct Span {
  std::int64_t account = 0;
  Day first{};
  Day last{};
};

// The line each unsettled row duplicates (none for the others), in two passes over the rows in
// order: a line of the same account, cents, day and payee; then one up to 2 days away, of the
// same account, cents and payee, whose day and the row's one import span of the account holds,
// or whose day lies within the batch's own days of the account (those of all its rows). The
// nearest day wins, the earliest line in `lines`' order among equals; a line answers for one row
// at most. `lines` come in day, then id order.
std::vector<std::optional<std::int64_t>> near_duplicates(std::span<const Row> rows,
                                                         std::span<const Line> lines,
                                                         std::span<const Span> spans);

// The same two passes for a batch handed over in parts: every part through same_day, then every
// part through nearby, each in the batch's order; a line taken by one part is gone for the rest.
class Finder {
 public:
  // `own` is the batch's own days per account (as Spans), of all its parts.
  Finder(std::vector<Line> lines, std::span<const Span> spans, std::span<const Span> own);
  Finder(const Finder&) = delete;
  Finder& operator=(const Finder&) = delete;
  ~Finder();

  // The line each unsettled row of the part has of the same day; none for the others.
  std::vector<std::optional<std::int64_t>> same_day(std::span<const Row> rows);
  // The line each unsettled row of the part has up to 2 days away; none for the others.
  std::vector<std::optional<std::int64_t>> nearby(std::span<const Row> rows);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace fin_ledger::near_dupes

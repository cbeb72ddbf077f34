// fin_app/books/marking.hpp: the passes that mark lines over the whole ledger: transfers between
// own accounts and refunds; and the same passes after a change, over the lines that change can
// reach only.
#pragma once
#include <cstdint>
#include <span>

#include "fin_app/app_error.hpp"
#include "fin_core/day.hpp"

namespace fin_app {
class App;
}

namespace fin_app::marking {

// Files trades in investment accounts and transfer pairs between own accounts under
// "Transfer", lines of closed months left alone; gives the number of lines filed.
Result<std::uint64_t> mark_transfers(App& app);
// Nets full reversals with their payment and flags refunds against an earlier purchase;
// gives the number of lines newly marked.
Result<std::uint64_t> mark_refunds(App& app);

// Where a line stands for the marks: its account, its day and its amount.
struct Place {
  std::int64_t account = 0;
  fin_core::day::Day day{};
  std::int64_t cents = 0;
  bool operator==(const Place&) const = default;
};

// Which pass of mark_near runs first: the two can want the same line (a leg of a transfer
// that is also the reversal of a payment), and the one that runs first takes it.
enum class First { Transfers, Refunds };

// After a change, the marks that mark_transfers and mark_refunds would give over the whole
// ledger, run in turn (`first` first) until neither marks more, reading only what the change
// can reach. `touched` holds, for each line the change added, removed or changed, its place
// after the change and its place before it: an added line's new place, a removed line's last
// one, a changed line's both (once when neither account, day nor amount moved), and the place
// of every line whose netted or refund flag the change cleared. The books must stand as the
// passes left them apart from the change. Gives the number of lines newly marked.
//
// How far a change reaches:
//  - Transfers: a line pairs only with a line of the opposite amount at most four days away,
//    but which partner it takes depends on the lines taken before it, so a change can move
//    pairs far along a run of such lines (through a closed month, whose pairs are kept but
//    not filed). Each amount's lines are read outward from the touched days until a day
//    across which no two of its lines (the touched places counted as lines) could pair; the
//    pairs between two such days are the whole ledger's pairs there.
//  - Refunds: every pair lies inside one account. A netted pair holds a touched line, so its
//    lines lie within a refund window of the touched days. A refund takes the latest purchase
//    with enough left, so a change moves refunds only of the window after the lines it
//    changed (the touched ones and the newly netted ones); and what earlier refunds took of
//    those purchases is read from one window further back.
Result<std::uint64_t> mark_near(App& app, std::span<const Place> touched, First first);

// Lines added to `account` on days in [first, last]; every line with a higher id than
// `newest_before` is new.
struct Added {
  std::int64_t account = 0;
  fin_core::day::Day first{};
  fin_core::day::Day last{};
  std::int64_t newest_before = 0;
};

// What mark_transfers would file after lines were added, as in mark_near: the added
// uncategorised lines are the touched ones.
Result<std::uint64_t> mark_transfers_near(App& app, const Added& added);

// What mark_refunds would mark after lines were added to the account, as in mark_near: every
// day of the added span counts as touched.
Result<std::uint64_t> mark_refunds_near(App& app, const Added& added);

}  // namespace fin_app::marking

// fin_app/books/marking.hpp: the passes that mark lines over the whole ledger: transfers between
// own accounts and refunds; and the same passes after lines were added, over the lines near the
// added ones only.
#pragma once
#include <cstdint>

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

// Lines added to `account` on days in [first, last]; every line with a higher id than
// `newest_before` is new.
struct Added {
  std::int64_t account = 0;
  fin_core::day::Day first{};
  fin_core::day::Day last{};
  std::int64_t newest_before = 0;
};

// Pairs and trades, as mark_transfers files them, that hold an added line. Reads the
// uncategorised lines within twice the pairing window of the added days.
Result<std::uint64_t> mark_transfers_near(App& app, const Added& added);

// Netted pairs and refunds, as mark_refunds marks them, of the account's lines from one refund
// window before the first added day to one window past the last; reads one more window before
// that, for what earlier refunds took of their purchases.
Result<std::uint64_t> mark_refunds_near(App& app, const Added& added);

}  // namespace fin_app::marking

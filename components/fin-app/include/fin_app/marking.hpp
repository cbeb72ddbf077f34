// fin_app/marking.hpp: the refund and transfer passes after lines were added, over the lines near
// the added ones only. The passes over the whole ledger are App::mark_transfers and
// App::mark_refunds.
#pragma once
#include <cstdint>

#include "fin_app/app.hpp"

namespace fin_app::marking {

// Lines added to `account` on days in [first, last]; every line with a higher id than
// `newest_before` is new.
struct Added {
  std::int64_t account = 0;
  Day first{};
  Day last{};
  std::int64_t newest_before = 0;
};

// Pairs and trades, as App::mark_transfers files them, that hold an added line. Reads the
// uncategorised lines within twice the pairing window of the added days.
Result<std::uint64_t> mark_transfers_near(App& app, const Added& added);

// Netted pairs and refunds, as App::mark_refunds marks them, of the account's lines from one
// refund window before the first added day to one window past the last; reads one more window
// before that, for what earlier refunds took of their purchases.
Result<std::uint64_t> mark_refunds_near(App& app, const Added& added);

}  // namespace fin_app::marking

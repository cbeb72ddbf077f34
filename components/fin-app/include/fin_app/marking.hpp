// fin_app/marking.hpp: the passes that mark lines over the whole ledger: transfers between own
// accounts and refunds.
#pragma once
#include <cstdint>

#include "fin_app/app_error.hpp"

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

}  // namespace fin_app::marking

// fin_plan/harvest.hpp: how much long-term gain a household can realise this year while its
// federal tax on gains stays at the 0% rate, and where that leaves its income against the
// premium-credit cliff. On the compiled-in 2026 federal tables. Pure.
#pragma once
#include <cstdint>
#include <string>

#include <tl/expected.hpp>

#include "fin_core/json.hpp"
#include "fin_plan/tax/federal.hpp"

namespace fin_plan::harvest {

struct HarvestPlan {
  std::int64_t zero_rate_room_cents = 0;  // a multiple of 100 cents, below 500,000,000
  std::int64_t tax_saved_cents = 0;       // 15% of the room
  std::int64_t aca_cliff_cents = 0;       // 400% of the poverty line, in whole dollars
  std::int64_t aca_room_cents = 0;        // negative past the cliff
  bool gain_crosses_aca_cliff = false;
  bool operator==(const HarvestPlan&) const = default;
};

// {"zeroRateRoomCents","taxSavedCents","acaCliffCents","acaRoomCents","gainCrossesAcaCliff"}.
fin_core::json::OrderedJson to_json(const HarvestPlan& plan);

// Fails, testing in this order, with "Income and gains cannot be negative.", "Household size
// should be between 1 and 10." and "That amount is too large." (income or gains beyond the tax
// pages' largest amount).
[[nodiscard]] tl::expected<HarvestPlan, std::string> plan(tax::federal::FilingStatus filing,
                                                          std::int64_t income_cents,
                                                          std::int64_t gains_cents,
                                                          std::int64_t household_size);

}  // namespace fin_plan::harvest

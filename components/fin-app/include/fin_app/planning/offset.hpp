// fin_app/planning/offset.hpp: what an offset balance saves on a mortgage. Pure; no plan.
#pragma once
#include <cstdint>

#include "fin_app/app_error.hpp"
#include "fin_core/json.hpp"

namespace fin_app::offset {

struct OffsetEffect {
  std::int64_t months_without = 0;
  std::int64_t months_with = 0;
  std::int64_t interest_without_cents = 0;
  std::int64_t interest_with_cents = 0;
  std::int64_t interest_saved_cents = 0;
};
fin_core::json::OrderedJson to_json(const OffsetEffect& e);

// A negative offset counts as none.
Result<OffsetEffect> mortgage_offset(std::int64_t balance_cents, std::int64_t rate_bp,
                                     std::int32_t years_left, std::int64_t offset_cents);

}  // namespace fin_app::offset

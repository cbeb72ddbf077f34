// fin_plan/survivor.hpp: the Social Security a surviving partner draws on the record of the one
// who died. Pure.
#pragma once
#include <cstdint>

namespace fin_plan::survivor {

// The yearly survivor benefit on a record of `benefit` (a year at full retirement age) of a
// person born in `deceased_birth` who claimed (or would have claimed) at `deceased_claim` and
// died at `death_age`, for a survivor born in `survivor_birth` claiming at `survivor_claim`.
// The base is the deceased's own amount (never below 82.5% of the record once claimed; the
// record itself, or the delayed amount, when death came before claiming); the survivor's claim
// before full retirement age takes up to 28.5% off it.
std::int64_t survivor_benefit(std::int64_t benefit, std::int32_t deceased_birth,
                              std::int32_t deceased_claim, std::int32_t death_age,
                              std::int32_t survivor_birth, std::int32_t survivor_claim);

}  // namespace fin_plan::survivor

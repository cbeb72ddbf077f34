// fin_plan/tax/bundled.hpp: the tax tables compiled into the program, as the JSON texts they were
// built from (data/*.json, embedded at build time).
#pragma once
#include <string_view>

namespace fin_plan::tax::bundled {

std::string_view federal_2026();
std::string_view states_2026();

}  // namespace fin_plan::tax::bundled

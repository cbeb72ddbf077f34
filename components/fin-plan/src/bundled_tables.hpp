// bundled_tables.hpp: the planning tables compiled into the program, as the texts they were built
// from (data/*.csv, embedded at build time).
#pragma once
#include <string_view>

namespace fin_plan::bundled {

// Yearly US returns and inflation, 1928 to 2025.
std::string_view history_1928_2025();

}  // namespace fin_plan::bundled

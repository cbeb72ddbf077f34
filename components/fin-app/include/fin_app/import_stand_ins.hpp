// fin_app/import_stand_ins.hpp: what the statement import asks of the
// portfolio features, standing in until those are built.
#pragma once
#include <string>
#include <string_view>

namespace fin_app {

// The lower-cased kind holds "invest", "retire", "brokerage", "ira", "401", "403" or "hsa".
bool is_investment_kind(std::string_view kind);

}  // namespace fin_app

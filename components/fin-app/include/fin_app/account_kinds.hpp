// fin_app/account_kinds.hpp: which account kinds hold investments (the statement import files
// their trades as transfers; net worth counts them as investments).
#pragma once
#include <string>
#include <string_view>

namespace fin_app {

// The lower-cased kind holds "invest", "retire", "brokerage", "ira", "401", "403" or "hsa".
bool is_investment_kind(std::string_view kind);

}  // namespace fin_app

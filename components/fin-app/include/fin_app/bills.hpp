// fin_app/bills.hpp: the user's own names for the companies of scanned bills.
#pragma once
#include <map>
#include <string>
#include <string_view>

namespace fin_app::bills {

inline constexpr std::string_view kBillerNamesSetting = "biller_names";

// The biller's name as the bill reader found it, in lower case, to the user's name for it.
using BillerNames = std::map<std::string, std::string>;

}  // namespace fin_app::bills

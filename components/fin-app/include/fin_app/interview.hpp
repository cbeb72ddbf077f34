// fin_app/interview.hpp: which of the plan's four savings pots an account's money belongs to.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace fin_app::interview {

// "cash", "taxable", "traditional" or "roth" from the account's kind and name (ASCII letters
// compared lower-cased); none for debts, "other", "property" and kinds that hold no savings.
std::optional<std::string> bucket_of(std::string_view kind, std::string_view name);

}  // namespace fin_app::interview
